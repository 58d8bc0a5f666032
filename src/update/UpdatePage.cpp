#include "update/UpdatePage.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Version.h"

#include <QRegularExpression>

namespace update {

namespace {

const QString kNoVersion = QStringLiteral("0.0.0.0");

// The text after marker up to the next "<br", or a null string when either is missing.
QString markedText(const QString& html, const QString& marker) {
    const qsizetype start = html.indexOf(marker);
    if (start < 0)
        return QString();
    const qsizetype end = html.indexOf(QLatin1String("<br"), start, Qt::CaseInsensitive);
    if (end < 0)
        return QString();
    QString text = html.mid(start, end - start).trimmed();
    text.remove(0, marker.size());
    return text.trimmed();
}

} // namespace

QUrl defaultPageUrl() {
    return QUrl(QStringLiteral("https://vaskelo.example.org/version.html"));
}

QUrl configuredPageUrl() {
    const QString s =
        iniString(SettingsKeys::kSettings, SettingsKeys::kUpdatePageUrl, QString()).trimmed();
    const QUrl url(s);
    return url.isValid() && !s.isEmpty() ? url : defaultPageUrl();
}

QString ExtractVersionFromHTML(const QString& html) {
    const QString v = markedText(html, QStringLiteral("Vers:"));
    return v.isNull() ? kNoVersion : v;
}

QString namedReleaseFile(const QString& html) {
    return markedText(html, QStringLiteral("Linux:"));
}

bool isSafeReleaseFileName(const QString& name) {
    // A plain name: letters, digits and . _ + -, starting with a letter or digit, so no
    // path, no "..", no hidden file; and one of the archive kinds a release comes as.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,150}$"));
    static const QRegularExpression kind(
        QStringLiteral("\\.(deb|tar\\.gz|tgz|tar\\.xz|tar\\.bz2|tar\\.zst|zip)$"));
    return plain.match(name).hasMatch() && kind.match(name).hasMatch() &&
           !name.contains(QLatin1String(".."));
}

QString releaseFileName(const QString& html, const QString& version) {
    const QString named = namedReleaseFile(html);
    const QString name =
        named.isNull() ? QStringLiteral("vaskelo_%1_amd64.deb").arg(version.trimmed()) : named;
    return isSafeReleaseFileName(name) ? name : QString();
}

QUrl releaseUrl(const QUrl& page, const QString& downloadFolder, const QString& fileName) {
    QString folder = downloadFolder.trimmed();
    if (folder.isEmpty())
        return page.resolved(QUrl(QStringLiteral("/downloads/") + fileName));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QUrl(folder).resolved(QUrl(fileName));
}

QString ownVersion() {
    return programVersion();
}

} // namespace update
