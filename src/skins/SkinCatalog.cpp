/*
 * Lists the style sheets of a folder, maps a style name to its file, loads a sheet with size and
 * encoding checks before parsing, and keeps the chosen style in the settings file. A loaded sheet
 * carries the first error met, whether from reading, size, decoding or parsing, so callers need
 * test only ok().
 */
#include "skins/SkinCatalog.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/RegularFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace skins {

namespace {
const QString kSuffix = QStringLiteral(".qss");
}

QString styleFolder() {
    return AppPath + QStringLiteral("styles/");
}

QStringList skinNames(const QString& folder) {
    QStringList names;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Readable);
    for (const QFileInfo& f : files)
        if (regularfile::isRegular(f.filePath()))
            names << f.fileName().chopped(kSuffix.size());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // The default comes first; the others compare without case, and names that differ only in
        // case fall back to a case-sensitive compare, so "ABC" sorts before "abc".
        if ((a == kDefaultSkin) != (b == kDefaultSkin))
            return a == kDefaultSkin;
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString sheetPath(const QString& name, const QString& folder) {
    const QString n = name.trimmed();
    // A leading dot also refuses ".." and "../x"; with no slash, backslash or NUL the name stays a
    // single file name inside the folder.
    if (n.isEmpty() || n.startsWith(QLatin1Char('.')) || n.contains(QLatin1Char('/')) ||
        n.contains(QLatin1Char('\\')) || n.contains(QChar(0)))
        return {};
    return withTrailingSlash(folder) + n + kSuffix;
}

LoadedSheet loadSheet(const QString& path) {
    LoadedSheet out;
    out.path = path;
    QFile file;
    if (!regularfile::open(file, path, &out.error))
        return out;
    // The reported size refuses a large file before anything is read; the message gives the limit
    // in KiB, 512.
    if (file.size() > kMaxSheetBytes) {
        out.error = tx(Tx::SkinSheetTooLarge).arg(kMaxSheetBytes / 1024);
        return out;
    }
    // Read one byte more than allowed: a file that grows while being read is refused too.
    const QByteArray bytes = file.read(kMaxSheetBytes + 1);
    if (bytes.size() > kMaxSheetBytes) {
        out.error = tx(Tx::SkinSheetTooLarge).arg(kMaxSheetBytes / 1024);
        return out;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    out.text = utf8.decode(bytes);
    // A NUL is refused like bad UTF-8, and the text is cleared so a failed load holds no partial
    // sheet.
    if (utf8.hasError() || out.text.contains(QChar(0))) {
        out.text.clear();
        out.error = tx(Tx::SkinSheetNotUtf8);
        return out;
    }
    out.parsed = parseSheet(out.text);
    out.error = out.parsed.error;
    return out;
}

QString storedSkin() {
    const QString name =
        iniString(SettingsKeys::kSettings, SettingsKeys::kSkin, QString()).trimmed();
    return name.isEmpty() ? kDefaultSkin : name;
}

int storedSkinIndex() {
    return std::max(0, iniInt(SettingsKeys::kSettings, SettingsKeys::kSkinIndex, 0));
}

void storeSkinChoice(const QString& name, int index) {
    setIniString(SettingsKeys::kSettings, SettingsKeys::kSkin, name);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kSkinIndex, index);
}

} // namespace skins
