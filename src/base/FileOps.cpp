/*
 * Lists, finds, copies and deletes files by plain path or by a wildcard in the last path
 * component, waits while events keep flowing, and orders names the way people read them.
 * DeleteFiles and CopyFileEx first test the last component with hasWildcard. A pattern is expanded
 * once, without recursion, by expandPattern into names that carry the folder prefix, and each
 * result goes through deleteOne or copyOne. copyOne descends into folders itself and writes each
 * file through safeCopyFile. naturalLess and naturalLessAscii share one comparison template and
 * differ only in how they test digits, fold case and compare digits.
 */
#include "base/FileOps.h"

#include "base/Paths.h"
#include "base/SafeFile.h"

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
#include <optional>

// Counts every entry, hidden and system ones included, but not . and .., so a missing folder and
// an empty one both give 0.
int GetFiles(const QString& path) {
    QDir dir(path);
    if (!dir.exists())
        return 0;
    return int(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Adds matches to aResult without clearing it. It adds first the entries of this folder whose
// names match the mask, folders included, then, depth-first, those of each subfolder. Each result
// is the folder with its trailing slash plus the name.
void FindFiles(const QString& aPath, const QString& aFindMask, bool aWithSub,
               QStringList* aResult) {
    if (aPath.isEmpty() || aFindMask.isEmpty() || !aResult)
        return;
    const QString folder = withTrailingSlash(aPath);
    QDir dir(folder);
    if (!dir.exists())
        return;
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // A name without a dot would not match *.*, so that mask becomes * and matches every name.
    const QString mask = aFindMask == QLatin1String("*.*") ? QStringLiteral("*") : aFindMask;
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
    const QString name = s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Lists the matches of the mask in one folder, without recursion, each prefixed with the folder
// part exactly as written. With no slash the current folder is read and bare names come back.
QStringList expandPattern(const QString& pattern) {
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = pattern.left(slash + 1);
    QString mask = pattern.mid(slash + 1);
    if (mask == QLatin1String("*.*"))
        mask = QStringLiteral("*");
    QStringList out;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& n : dir.entryList({mask}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                      QDir::NoDotAndDotDot))
        out.append(folder + n);
    return out;
}

bool deleteOne(const QString& path) {
    QFileInfo fi(path);
    // A link to a folder fails the second test, so the link itself is removed and the folder it
    // points to is left alone.
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Tries "name (2).ext", then "name (3).ext" and so on in the same folder until one does not exist.
// The base keeps every dot but the last, so "a.tar.gz" gives "a.tar (2).gz".
QString freeName(const QString& dest) {
    QFileInfo fi(dest);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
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
    // The rename check applies only at the top level: entries inside a copied folder are passed
    // false and replace same-named files in the target.
    if (QFileInfo::exists(target) && renameCheck)
        target = freeName(target);
    if (fi.isDir()) {
        if (!QDir().mkpath(target))
            return false;
        bool ok = true;
        QDir dir(src);
        // The recursive call comes before && ok, so a failed entry does not stop the copy of the
        // rest.
        for (const QString& n :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            ok = copyOne(src + QLatin1Char('/') + n, target + QLatin1Char('/') + n, false) && ok;
        return ok;
    }
    if (!fi.exists())
        return false;
    // An interrupted copy or a full disk never leaves half a file in place, and an existing
    // target stays as it was until the copy is complete.
    return safeCopyFile(src, target, nullptr);
}

} // namespace

bool DeleteFiles(const QString& aFile) {
    if (aFile.isEmpty())
        return false;
    if (hasWildcard(aFile)) {
        // With a pattern the result is true also when nothing matches, since ok starts true, and
        // each match is deleted even after one fails.
        bool ok = true;
        for (const QString& p : expandPattern(aFile))
            ok = deleteOne(p) && ok;
        return ok;
    }
    QString path = aFile;
    // Trailing slashes are removed so "dir/" names the folder itself; a lone "/" keeps its slash.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A dangling link fails QFileInfo::exists but is still deleted as a link.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return false;
    return deleteOne(path);
}

bool CopyFileEx(const QString& aSource, const QString& aDest, bool aRenameCheck) {
    if (aSource.isEmpty() || aDest.isEmpty())
        return false;
    if (hasWildcard(aSource)) {
        const QStringList sources = expandPattern(aSource);
        // Unlike DeleteFiles, a pattern with no matches is a failure here.
        if (sources.isEmpty())
            return false;
        // Each match lands in aDest under its own name; if the folder cannot be made, the copies
        // themselves fail and report it.
        QDir().mkpath(aDest);
        bool ok = true;
        for (const QString& s : sources)
            ok = copyOne(s, joinPath(aDest, QFileInfo(s).fileName()), aRenameCheck) && ok;
        return ok;
    }
    return copyOne(aSource, aDest, aRenameCheck);
}

// ---- waiting ----

void pause(int msecs) {
    // Without an application object there is no event loop to run, so the thread just sleeps.
    // Otherwise a local loop handles events until the timer quits it, so the caller's own slots
    // may run during the wait.
    if (msecs <= 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(msecs);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

// The natural order over one kind of character: digit runs compare by value (leading zeros
// skipped, then the longer run is larger, then the first differing digit), everything else
// case-folded. Empty when the two differ in nothing it looks at.
template <class C, class IsDigit, class Folded, class DigitLess>
std::optional<bool> naturalOrder(const C* p, const C* pe, const C* q, const C* qe, C zero,
                                 IsDigit isDigit, Folded folded, DigitLess digitLess) {
    // Example "file2" against "file10": the letters match, then the digit runs "2" and "10" differ
    // in length, so "file2" comes first. "007" against "7" skips the zeros, finds equal runs and
    // goes on.
    while (p < pe && q < qe) {
        if (isDigit(*p) && isDigit(*q)) {
            while (p < pe && *p == zero)
                ++p;
            while (q < qe && *q == zero)
                ++q;
            const C* ps = p;
            const C* qs = q;
            while (p < pe && isDigit(*p))
                ++p;
            while (q < qe && isDigit(*q))
                ++q;
            if (p - ps != q - qs)
                return p - ps < q - qs;
            for (; ps < p; ++ps, ++qs)
                if (*ps != *qs)
                    return digitLess(*ps, *qs);
            continue;
        }
        const auto cp = folded(*p);
        const auto cq = folded(*q);
        if (cp != cq)
            return cp < cq;
        ++p;
        ++q;
    }
    // One side ran out first; being a prefix of the other, it sorts first.
    if ((p < pe) != (q < qe))
        return q < qe;
    // Names that differ only in letter case or leading zeros end here and are then ordered by the
    // callers on their exact text.
    return std::nullopt;
}

} // namespace

bool naturalLess(const QString& a, const QString& b) {
    // ASCII, which most names are, skips Unicode's tables.
    const auto isDigit = [](QChar c) {
        // For ASCII the unsigned subtraction wraps values below '0' to large numbers, so one
        // comparison checks the range. The same trick in folded maps 'A' to 'Z' onto lower case.
        return c.unicode() < 0x80 ? unsigned(c.unicode() - u'0') < 10u : c.isDigit();
    };
    const auto folded = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 ? QChar(unsigned(u - u'A') < 26u ? u + 32 : u) : c.toCaseFolded();
    };
    const auto digitLess = [](QChar x, QChar y) {
        // Digits of other scripts compare by their value, so equal-valued digits from different
        // scripts count as equal here.
        return x.unicode() < 0x80 && y.unicode() < 0x80 ? x < y
                                                        : x.digitValue() < y.digitValue();
    };
    const QChar* p = a.constData();
    const QChar* q = b.constData();
    if (const auto less =
            naturalOrder(p, p + a.size(), q, q + b.size(), QChar(u'0'), isDigit, folded, digitLess))
        return *less;
    // Exact text breaks ties, so two different names never compare equal: "007" sorts before "7",
    // and "A" before "a".
    return a < b;
}

bool naturalLessAscii(std::string_view a, std::string_view b) {
    using C = unsigned char;
    const auto isDigit = [](C c) { return unsigned(c - '0') < 10u; };
    const auto folded = [](C c) { return unsigned(c - 'A') < 26u ? c + 32 : int(c); };
    const auto digitLess = [](C x, C y) { return x < y; };
    // The bytes are read as unsigned, so bytes from 0x80 up sort after all ASCII and pass through
    // folding unchanged.
    const C* p = reinterpret_cast<const C*>(a.data());
    const C* q = reinterpret_cast<const C*>(b.data());
    if (const auto less =
            naturalOrder(p, p + a.size(), q, q + b.size(), C('0'), isDigit, folded, digitLess))
        return *less;
    return a < b;
}
