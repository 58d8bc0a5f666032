/*
 * Answers where the desktop's music, downloads and public documents folders are, mostly through
 * QStandardPaths. Downloads falls back to a folder under home. Public documents first reads the
 * XDG public-share entry from user-dirs.dirs and uses the documents location only when no entry is
 * found.
 */
#include "base/SystemFolders.h"

#include "base/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The XDG "PUBLICSHARE" user folder from user-dirs.dirs, when one is set.
QString xdgPublicShare() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // When the variable is unset, the XDG default under home is used.
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    QFile f(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only a whole line with the value in double quotes matches.
    static const QRegularExpression re(QStringLiteral("^XDG_PUBLICSHARE_DIR=\"(.*)\"\\s*$"));
    // The first matching line wins.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const auto m = re.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        QString v = m.captured(1);
        // Only a literal $HOME is expanded; any other variable stays as written.
        v.replace(QStringLiteral("$HOME"), QDir::homePath());
        // A public folder equal to the home folder means "not set".
        if (QDir(v).absolutePath() == QDir::home().absolutePath())
            return {};
        return v;
    }
    return {};
}

} // namespace

QString GetMusicFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

QString GetDownloadsFolder() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!d.isEmpty())
        return d;
    return QDir::homePath() + QStringLiteral("/Downloads");
}

QString GetPublicDocumentsFolder() {
    QString d = xdgPublicShare();
    if (d.isEmpty())
        d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return withTrailingSlash(d);
}
