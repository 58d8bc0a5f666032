/*
 * Holds the program's shared path strings and small helpers: version numbers packed into one
 * integer for comparison, cleaning of names read from tags or CD text, file search, and deleting
 * and copying with wildcards. DeleteFiles and CopyFileEx expand a wildcard only in the last path
 * part, then hand each match to deleteOne or copyOne. Each result is the AND of every match, and a
 * failed match does not stop the rest. copyOne goes through a ".part" file and a rename. pause
 * waits either by sleeping or by running a local event loop.
 */
#include "app/globals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

// Empty at start; only inifile has an initial value.
QString AppPath;
QString iniPath;
QString inifile = QStringLiteral("vaskelo.ini");
QString iniSavePath;
QString ffmpegpath;
QString prgffmpeg;
QString TempPath;
QString SystemDownloadFolder;
QString Workdirectory;
QString MusicDirectory;
QString ConvertDirectory;
QString PlaylistPfad;
QString RecordDirectory;
QString ClearedSoundDir;

// Built once, on the first call, and returned by reference; the list has 25 entries.
const QStringList& dattyp() {
    // Entry 6 carries no dot on purpose: it matches no file extension.
    static const QStringList types = {".mp3", ".ogg",  ".wav", ".wma", ".aac",  ".m4a", "m4p",
                                      ".ape", ".flac", ".flv", ".dts", ".alac", ".mp4", ".wmv",
                                      ".mid", ".midi", ".rmi", ".kar", ".opus", ".xm",  ".mod",
                                      ".s3m", ".it",   ".mtm", ".mov"};
    return types;
}

// ---- version arithmetic ----

int64_t PartOrZero(const QStringList& parts, int index) {
    if (index < 0 || index >= parts.size())
        return 0;
    bool ok = false;
    const qlonglong v = parts[index].trimmed().toLongLong(&ok, 10);
    return ok ? v : 0;
}

int64_t VersionToInt64(const QString& v) {
    const QStringList parts = v.trimmed().split(QLatin1Char('.'));
    // Added, not masked: a part above 65535 spills into the next field on purpose.
    return (PartOrZero(parts, 0) << 48) + (PartOrZero(parts, 1) << 32) +
           (PartOrZero(parts, 2) << 16) + PartOrZero(parts, 3);
}

bool isNewerVersion(const QString& newVersion, const QString& akVersion) {
    // Strictly greater, so equal versions give false.
    return VersionToInt64(newVersion) > VersionToInt64(akVersion);
}

QString GetCurrentVersion(bool versionWord, bool eins, bool zwei, bool drei, bool vier) {
    // Each field is appended in order, and every field but the major gets a leading dot; with eins
    // false and zwei true, the text begins with '.'.
    QString s = versionWord ? QStringLiteral("Version ") : QString();
    if (eins)
        s += QString::number(VASKELO_VERSION_MAJOR);
    if (zwei)
        s += QLatin1Char('.') + QString::number(VASKELO_VERSION_MINOR);
    if (drei)
        s += QLatin1Char('.') + QString::number(VASKELO_VERSION_PATCH);
    if (vier)
        s += QLatin1Char('.') + QString::number(VASKELO_VERSION_TWEAK);
    return s;
}

// ---- name cleaning ----

QString replaceSonderzeichenToGerman(const QString& text) {
    QString s = text;
    // Each listed character becomes '#'. The removal below then drops every '#', including any '#'
    // that was already in the text.
    for (QChar& c : s) {
        switch (c.unicode()) {
        case 34:
        case 38:
        case 42:
        case 43:
        case 47:
        case 58:
        case 60:
        case 62:
        case 63:
        case 124:
        case 148:
            c = QLatin1Char('#');
            break;
        default:
            break;
        }
    }
    s.remove(QLatin1Char('#'));
    // UTF-8 bytes of a letter that were read as Windows-1252 text.
    static const std::pair<const char16_t*, const char16_t*> pairs[] = {
        {u"\u00C3\u0178", u"\u00DF"}, {u"\u00C3\u00A4", u"\u00E4"}, {u"\u00C3\u00B6", u"\u00F6"},
        {u"\u00C3\u00BC", u"\u00FC"}, {u"\u00C3\u201E", u"\u00C4"}, {u"\u00C3\u2013", u"\u00D6"},
        {u"\u00C2\u00B4", u"'"},      {u"\u00C3\u0153", u"\u00DC"}, {u"\u00C3\u00A9", u"\u00E9"}};
    for (const auto& [from, to] : pairs)
        s.replace(QString::fromUtf16(from), QString::fromUtf16(to), Qt::CaseSensitive);
    return s;
}

QString dirstring(const QString& fl) {
    // With no slash, slash is -1: the folder is empty and the whole text is the name. Example:
    // "/cd/Track 1.cda" gives "/cd/Track 1".
    const int slash = fl.lastIndexOf(QLatin1Char('/'));
    const QString folder = fl.left(slash + 1);
    QString name = fl.mid(slash + 1);
    name.remove(QLatin1String(".cda"), Qt::CaseSensitive);
    return folder + replaceSonderzeichenToGerman(name);
}

QString CD_info(const QString& s, const QString& such) {
    const int p = s.indexOf(such, 0, Qt::CaseSensitive);
    // When such is not found, the start still skips its length plus one separator character.
    const int start = p >= 0 ? p + such.size() + 1 : such.size() + 1;
    QString rest = s.mid(start);
    const int cr = rest.indexOf(QChar(13));
    // Only text ended by a carriage return counts: "TITLE=Song\r\n" with such "TITLE" gives
    // "Song", and a value with no CR gives an empty string.
    rest = cr >= 0 ? rest.left(cr) : QString();
    rest = replaceSonderzeichenToGerman(rest);
    rest.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return rest;
}

void NoHTML(QString& s) {
    constexpr int kMax = 255;
    s.truncate(kMax);
    // Joins a two-character pair, 0xC3 followed by c - 64, into the single character c. For
    // example, 0xC3 0xA4 becomes 0xE4.
    for (int c = 161; c <= 255; ++c) {
        const QString pair = QString(QChar(0xC3)) + QChar(char16_t(c - 64));
        s.replace(pair, QString(QChar(char16_t(c))), Qt::CaseSensitive);
    }
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('-'));
    s.replace(QLatin1Char(':'), QLatin1Char(','));
    for (QChar c : {QLatin1Char('?'), QLatin1Char('!'), QLatin1Char('.'), QLatin1Char('\'')})
        s.remove(c);
    s.truncate(kMax);
}

QString f_withoutLeedingNumber(const QString& fileName) {
    QString result = fileName.trimmed();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int sep = fileName.lastIndexOf(QLatin1Char('/'));
    QString shortened = fileName;
    // The extension is only removed when the last dot comes after the last slash, so a dot in a
    // folder name is not taken as one.
    if (dot > sep && dot >= 0)
        shortened.remove(fileName.mid(dot), Qt::CaseSensitive);
    // A name shorter than 7 characters without its extension is returned only trimmed, so short
    // names made of digits keep them.
    if (shortened.size() < 7)
        return result;
    int i = 0;
    // Skips at most 6 leading digits, blanks, dashes or dots. Example: "01 - Song.mp3" gives
    // "Song.mp3".
    while (i < 6 && i < fileName.size()) {
        const QChar c = fileName[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            ++i;
        else
            break;
    }
    return fileName.mid(i).trimmed();
}

// ---- numbers and files ----

bool isZahl(const QString& st) {
    bool ok = false;
    const int v = st.toInt(&ok, 10);
    // "0" and text that is no number both give false.
    return ok && v != 0;
}

int GetFiles(const QString& path) {
    QDir dir(path);
    if (!dir.exists())
        return 0;
    // Counts files and folders, hidden ones included, in this folder only.
    return int(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

void FindFiles(const QString& aPath, const QString& aFindMask, bool aWithSub,
               QStringList* aResult) {
    // Matches are appended to aResult, and the list is never cleared.
    if (aPath.isEmpty() || aFindMask.isEmpty() || !aResult)
        return;
    const QString folder = withTrailingSlash(aPath);
    QDir dir(folder);
    if (!dir.exists())
        return;
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // "*.*" becomes "*", so names without a dot match too.
    const QString mask = aFindMask == QLatin1String("*.*") ? QStringLiteral("*") : aFindMask;
    // The mask also filters folders, so a folder whose name matches is listed along with files.
    QDirIterator it(folder, {mask}, all);
    while (it.hasNext()) {
        it.next();
        aResult->append(folder + it.fileName());
    }
    if (!aWithSub)
        return;
    // Links to folders are not followed, so a link loop cannot recurse forever.
    QDirIterator sub(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (sub.hasNext()) {
        sub.next();
        FindFiles(folder + sub.fileName(), aFindMask, true, aResult);
    }
}

namespace {

bool hasWildcard(const QString& s) {
    // Only the last path part is checked, so a '*' in a folder name does not count.
    const QString name = s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QStringList expandPattern(const QString& pattern) {
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = pattern.left(slash + 1);
    QString mask = pattern.mid(slash + 1);
    if (mask == QLatin1String("*.*"))
        mask = QStringLiteral("*");
    QStringList out;
    // With no folder part, the current folder is searched and the results are bare names.
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& n : dir.entryList({mask}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                      QDir::NoDotAndDotDot))
        out.append(folder + n);
    return out;
}

bool deleteOne(const QString& path) {
    QFileInfo fi(path);
    // A link to a folder is removed as a link; the folder it points to is left alone.
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

QString freeName(const QString& dest) {
    QFileInfo fi(dest);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    // Example: "a/song.mp3" gives "a/song (2).mp3", then (3) and so on. "x.tar.gz" gives "x.tar
    // (2).gz".
    for (int n = 2;; ++n) {
        const QString cand =
            fi.path() + QLatin1Char('/') + base + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!QFileInfo::exists(cand))
            return cand;
    }
}

bool copyOne(const QString& src, const QString& dest, bool renameCheck) {
    QFileInfo fi(src);
    QString target = dest;
    if (QFileInfo::exists(target) && renameCheck)
        target = freeName(target);
    // Folders are merged into an existing target. Their contents are copied with renameCheck
    // false, so only the top level gets a free name.
    if (fi.isDir()) {
        if (!QDir().mkpath(target))
            return false;
        bool ok = true;
        QDir dir(src);
        for (const QString& n :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            ok = copyOne(src + QLatin1Char('/') + n, target + QLatin1Char('/') + n, false) && ok;
        return ok;
    }
    if (!fi.exists())
        return false;
    // Copy beside the target first, so an interrupted copy never leaves half a file in place.
    const QString tmp = target + QStringLiteral(".part");
    QFile::remove(tmp);
    if (!QFile::copy(src, tmp))
        return false;
    // QFile::rename does not replace an existing file, so the old target must go first.
    QFile::remove(target);
    if (!QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

} // namespace

bool DeleteFiles(const QString& aFile) {
    if (aFile.isEmpty())
        return false;
    if (hasWildcard(aFile)) {
        // No match leaves ok true, so a pattern that matches nothing counts as done.
        bool ok = true;
        for (const QString& p : expandPattern(aFile))
            ok = deleteOne(p) && ok;
        return ok;
    }
    QString path = aFile;
    // Trailing slashes are dropped so "dir/" removes the folder itself; a lone "/" is kept.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A dangling link fails the exists test but can still be removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return false;
    return deleteOne(path);
}

bool CopyFileEx(const QString& aSource, const QString& aDest, bool aRenameCheck) {
    if (aSource.isEmpty() || aDest.isEmpty())
        return false;
    if (hasWildcard(aSource)) {
        const QStringList sources = expandPattern(aSource);
        // Unlike DeleteFiles, a pattern that matches nothing gives false here.
        if (sources.isEmpty())
            return false;
        // With a wildcard, aDest is always taken as a folder and created.
        QDir().mkpath(aDest);
        bool ok = true;
        for (const QString& s : sources)
            ok = copyOne(s, joinPath(aDest, QFileInfo(s).fileName()), aRenameCheck) && ok;
        return ok;
    }
    return copyOne(aSource, aDest, aRenameCheck);
}

QString qs(const QString& s) {
    QString r = s;
    // Example: it's becomes 'it''s'.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// ---- waiting ----

void pause(int msecs) {
    if (msecs <= 0)
        return;
    // Without an application object there is no event loop to run, so the thread just sleeps.
    if (!QCoreApplication::instance()) {
        QThread::msleep(msecs);
        return;
    }
    // Events keep being handled while waiting, so timers and signals can run before pause returns.
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

QString joinPath(const QString& folder, const QString& name) {
    // An empty folder leaves the name as it is rather than turning it into "/name".
    if (folder.isEmpty())
        return name;
    return withTrailingSlash(folder) + name;
}

QString withTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}
