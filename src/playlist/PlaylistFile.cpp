/*
 * Reads and writes playlist files made of three header lines, one entry line per path numbered
 * from 0, and one last line. Every read goes through readText, which opens the file, checks the
 * third header line before reading the rest, limits size and line count, and picks UTF-8 or
 * Windows-1252 for the whole file. readLines, forEachEntryLine and forEachEntry build on that
 * text. Writing builds the lines with playlistLines, joins them with CR LF in encodeLines and
 * hands the bytes to safeWriteFile. PlayListeÄndern and appendEntries read all lines, change them
 * in memory and write the whole file back.
 */
#include "playlist/PlaylistFile.h"

#include "base/RegularFile.h"
#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "base/Texts.h"

#include <QFile>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>

namespace playlistfile {

namespace {

const QString kEntryClose = QStringLiteral("</entry>");

// The number is written in decimal, and entryContent and forEachEntry only accept a line whose
// number equals its position, so a line out of place is not read back.
QString entryOpen(int k) {
    return QStringLiteral("<entry name=\"%1\">").arg(k);
}

// The next line of bytes from *pos (CR LF, CR or LF ends it); false at the end. A final
// line break adds no empty line.
bool nextLine(const QByteArray& bytes, qsizetype* pos, QByteArray* line) {
    const qsizetype n = bytes.size();
    if (*pos >= n)
        return false;
    // The line shares the buffer's storage through fromRawData, so it stays valid only while bytes
    // is unchanged.
    const char* d = bytes.constData();
    qsizetype i = *pos;
    while (i < n && d[i] != '\r' && d[i] != '\n')
        ++i;
    *line = QByteArray::fromRawData(d + *pos, i - *pos);
    // A CR LF pair is stepped over as one break, a lone CR or LF as one; "a\r\nb\n" gives "a",
    // then "b", then false.
    if (i < n) {
        if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n')
            ++i;
        ++i;
    }
    *pos = i;
    return true;
}

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A playlist's bytes with their line count and encoding, read by readText.
struct PlaylistText {
    // Missing is the default, so a blank path in readText comes back as Missing.
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    qsizetype lineCount = 0;
    bool utf8 = true; // valid UTF-8 is taken as UTF-8, anything else as Windows-1252

    QString decode(const QByteArray& line) const {
        return utf8 ? QString::fromUtf8(line) : textcodec::fromWindows1252(line);
    }
};

// Reads on until the buffer holds `wanted` complete lines (0: up to the end), the end, or
// more than kMaxBytes; false on a read error.
bool readMore(QFile& f, QByteArray* bytes, int wanted) {
    // scanned survives the loop, so each byte is counted once apart from a trailing CR that is
    // scanned again.
    constexpr qint64 kChunk = 1 << 20;
    qsizetype scanned = 0;
    int lines = 0;
    // Once the buffer passes kMaxBytes the loop ends with true; the caller checks the size itself.
    while (bytes->size() <= kMaxBytes) {
        if (wanted > 0) {
            const qsizetype n = bytes->size();
            const char* d = bytes->constData();
            for (; scanned < n && lines < wanted; ++scanned) {
                if (d[scanned] == '\n' ||
                    (d[scanned] == '\r' && scanned + 1 < n && d[scanned + 1] != '\n'))
                    ++lines;
            }
            if (lines >= wanted)
                return true;
            // A CR at the end of the buffer may be the first half of a CR LF.
            if (n > 0 && d[n - 1] == '\r')
                scanned = n - 1;
        }
        const qsizetype had = bytes->size();
        // The buffer grows by a whole chunk and is cut back to what was read; a failed read (-1)
        // restores the old size and returns false, while the end of the file (0) returns true.
        bytes->resize(had + kChunk);
        const qint64 got = f.read(bytes->data() + had, kChunk);
        bytes->resize(had + qMax<qint64>(got, 0));
        if (got <= 0)
            return got == 0;
    }
    return true;
}

PlaylistText readText(const QString& path) {
    PlaylistText t;
    if (path.trimmed().isEmpty())
        return t;
    const int fd = regularfile::openFd(QFile::encodeName(path).constData());
    if (fd < 0) {
        // errno from the failed open decides: a path that is absent or names a directory counts as
        // Missing, every other failure as a read error.
        t.status = errno == ENOENT || errno == ENOTDIR || errno == EISDIR ? ReadStatus::Missing
                                                                          : ReadStatus::ReadError;
        return t;
    }
    QFile f;
    // A file already larger than kMaxBytes is refused before anything is read.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || f.size() > kMaxBytes) {
        t.status = ReadStatus::ReadError;
        return t;
    }
    // One chunk of room past the file's size lets the final chunk-sized resize in readMore happen
    // without a reallocation.
    t.bytes.reserve(f.size() + (qint64(1) << 20));
    // The header first: a file that is no playlist is refused before the rest is read.
    if (!readMore(f, &t.bytes, 3)) {
        t.status = ReadStatus::ReadError;
        return t;
    }
    // A file with no bytes is Empty, checked before the header.
    if (t.bytes.isEmpty()) {
        t.status = ReadStatus::Empty;
        return t;
    }
    qsizetype pos = 0;
    QByteArray line;
    // The first two lines only have to exist; the third must equal kLine3 byte for byte. Fewer
    // than three lines is BadHeader.
    for (int i = 0; i < 3; ++i) {
        if (!nextLine(t.bytes, &pos, &line) || (i == 2 && line != kLine3.toLatin1())) {
            t.status = ReadStatus::BadHeader;
            return t;
        }
    }
    // The size is checked again, as the file may have grown since it was opened.
    if (!readMore(f, &t.bytes, 0) || t.bytes.size() > kMaxBytes) {
        t.status = ReadStatus::ReadError;
        t.bytes.clear();
        return t;
    }
    pos = 0;
    while (nextLine(t.bytes, &pos, &line)) {
        // Header and last line count towards kMaxLines too.
        if (++t.lineCount > kMaxLines) {
            t.status = ReadStatus::ReadError;
            t.bytes.clear();
            return t;
        }
        // Line breaks never sit inside a UTF-8 sequence, so line by line is the whole file.
        if (t.utf8 && !isAscii(line) && !textcodec::isValidUtf8(line))
            t.utf8 = false;
    }
    t.status = ReadStatus::Ok;
    return t;
}

// Without a slash lastIndexOf gives -1, so the whole string is returned.
QString fileNamePart(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Returns a message for the first path an entry line cannot hold, or an empty string when every
// path can, which includes an empty list.
QString unwritablePath(const QStringList& paths) {
    for (const QString& p : paths) {
        const char* why = nullptr;
        if (p.contains(QLatin1Char('\n')) || p.contains(QLatin1Char('\r')))
            why = "a line break";
        else if (p.contains(QChar(0)))
            why = "a NUL character";
        else if (!p.isValidUtf16())
            why = "a broken character";
        if (why)
            return QStringLiteral("the playlist cannot hold the path \"%1\": it contains %2")
                .arg(p, QLatin1String(why));
    }
    return {};
}

QString entryLine(int k, const QString& path) {
    return entryOpen(k) + path + kEntryClose;
}

QStringList playlistLines(const QStringList& paths) {
    QStringList lines;
    lines.reserve(paths.size() + 4);
    lines << kLine1 << kLine2 << kLine3;
    for (int k = 0; k < paths.size(); ++k)
        lines << entryLine(k, paths[k]);
    lines << kLast;
    return lines;
}

// Every line, the last one included, ends with CR LF.
QByteArray encodeLines(const QStringList& lines) {
    QString text;
    qsizetype size = 0;
    for (const QString& l : lines)
        size += l.size() + 2;
    text.reserve(size);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    // Windows-1252 bytes that also read as UTF-8 would come back as other characters.
    QByteArray bytes;
    // When a character has no Windows-1252 byte, or the bytes happen to be valid UTF-8, the text
    // is written as UTF-8; pure ASCII takes the UTF-8 branch and gives the same bytes.
    if (textcodec::toWindows1252(text, &bytes) && !textcodec::isValidUtf8(bytes))
        return bytes;
    return text.toUtf8();
}

QByteArray playlistBytes(const QStringList& paths) {
    return encodeLines(playlistLines(paths));
}

bool writeLines(const QString& file, const QStringList& lines, QString* error) {
    return safeWriteFile(file, encodeLines(lines), error);
}

// A refused path writes nothing.
bool Listespeichern(const QString& path, const QStringList& paths, QString* error) {
    const QString refused = unwritablePath(paths);
    if (!refused.isEmpty()) {
        // Named with the playlist file, as the write errors are.
        if (error)
            *error = path + QLatin1Char('\n') + refused;
        return false;
    }
    return writeLines(path, playlistLines(paths), error);
}

bool fileExists(const QString& path) {
    return fileExists(QFile::encodeName(path).constData());
}

bool fileExists(const char* native) {
    struct stat st;
    // stat follows symbolic links, so a link to a file counts and a broken link does not; anything
    // other than a directory counts.
    return ::stat(native, &st) == 0 && !S_ISDIR(st.st_mode);
}

// All lines are returned, header and last line included; on any status other than Ok the list
// stays empty.
ReadResult readLines(const QString& path) {
    ReadResult r;
    const PlaylistText t = readText(path);
    r.status = t.status;
    if (t.status != ReadStatus::Ok)
        return r;
    r.lines.reserve(t.lineCount);
    qsizetype pos = 0;
    QByteArray line;
    while (nextLine(t.bytes, &pos, &line))
        r.lines.append(t.decode(line));
    return r;
}

ReadStatus forEachEntryLine(const QString& path, const std::function<void(int)>& begin,
                            const std::function<void(int, const QString&)>& entry) {
    const PlaylistText t = readText(path);
    if (t.status != ReadStatus::Ok)
        return t.status;
    // begin gets the line count less four, the entry count when the file has exactly one last
    // line; a file of three lines gives -1 and no entry call.
    if (begin)
        begin(int(t.lineCount - 4));
    qsizetype pos = 0;
    QByteArray line;
    for (qsizetype i = 0; i <= t.lineCount - 2 && nextLine(t.bytes, &pos, &line); ++i) {
        if (i >= 3)
            entry(int(i - 3), t.decode(line));
    }
    return ReadStatus::Ok;
}

ReadStatus forEachEntry(const QString& path, const std::function<void(int)>& begin,
                        const std::function<void(int, const QString&, const char*)>& entry) {
    const PlaylistText t = readText(path);
    if (t.status != ReadStatus::Ok)
        return t.status;
    if (begin)
        begin(int(t.lineCount - 4));
    static constexpr char kOpen[] = "<entry name=\"";
    static constexpr char kClose[] = "</entry>";
    constexpr qsizetype openLen = sizeof kOpen - 1, closeLen = sizeof kClose - 1;
    qsizetype pos = 0;
    QByteArray line, native;
    for (qsizetype i = 0; i <= t.lineCount - 2 && nextLine(t.bytes, &pos, &line); ++i) {
        if (i < 3)
            continue;
        const int k = int(i - 3);
        // The tags are ASCII in both encodings, so the entry is cut out of the bytes and
        // only the path is decoded.
        char number[16];
        const auto [end, ec] = std::to_chars(number, number + sizeof number, k);
        const qsizetype digits = end - number;
        // For k = 12 the head is 13 + 2 + 2 = 17 bytes, and the path runs from byte 17 to eight
        // bytes before the end.
        const qsizetype head = openLen + digits + 2;
        const char* d = line.constData();
        // A line that does not match, or holds an empty path, is skipped, yet still uses up its
        // number.
        if (line.size() <= head + closeLen || std::memcmp(d, kOpen, openLen) != 0 ||
            std::memcmp(d + openLen, number, size_t(digits)) != 0 ||
            std::memcmp(d + openLen + digits, "\">", 2) != 0 ||
            std::memcmp(d + line.size() - closeLen, kClose, closeLen) != 0)
            continue;
        const QByteArray bytes = QByteArray::fromRawData(d + head, line.size() - head - closeLen);
        const QString p = t.decode(bytes);
        // UTF-8 bytes are already what the file system takes.
        if (t.utf8) {
            native.truncate(0); // keeps the allocation for the next entry
            native.append(bytes.constData(), bytes.size());
        } else
            native = QFile::encodeName(p);
        // native is reused for the next entry, so its pointer is valid only during this call.
        entry(k, p, native.constData());
    }
    return ReadStatus::Ok;
}

QString entryContent(const QString& line, int k) {
    const QString open = entryOpen(k);
    // An empty result means either a mismatch or an empty path.
    if (line.size() < open.size() + kEntryClose.size() || !line.startsWith(open) ||
        !line.endsWith(kEntryClose))
        return {};
    return line.mid(open.size(), line.size() - open.size() - kEntryClose.size());
}

LoadResult readPlaylist(const QString& path, const std::function<void(int)>& progress) {
    LoadResult out;
    out.status = forEachEntry(
        path, [&](int entryLines) { out.entryLines = entryLines; },
        [&](int k, const QString& p, const char* native) {
            out.entries.append(p);
            if (fileExists(native))
                out.accepted.append(p);
            // k is the entry's position, so progress reports the accepted count at positions 0,
            // 1024, 2048 and so on, and once more after a successful read.
            if (progress && (k & 1023) == 0)
                progress(int(out.accepted.size()));
        });
    if (progress && out.status == ReadStatus::Ok)
        progress(int(out.accepted.size()));
    return out;
}

QString loadMessage(ReadStatus status, const QString& path, int language) {
    switch (status) {
    case ReadStatus::Missing:
        // A blank path gives no message.
        if (path.trimmed().isEmpty())
            return {};
        return textLinesFor(language, Tx::PlaylistNotFound).arg(path);
    case ReadStatus::ReadError:
        return textLinesFor(language, Tx::PlaylistUnreadable).arg(path);
    case ReadStatus::Empty:
        return textLinesFor(language, Tx::PlaylistSeemsEmpty).arg(path);
    case ReadStatus::BadHeader:
    case ReadStatus::Ok:
        return {};
    }
    return {};
}

ReadStatus PlayListeÄndern(const QString& path, const QString& oldName, const QString& newName) {
    // On BadHeader readLines returns no lines, so the loop does nothing and BadHeader is returned
    // without a write.
    ReadResult r = readLines(path);
    if (r.status == ReadStatus::Missing || r.status == ReadStatus::ReadError ||
        r.status == ReadStatus::Empty)
        return r.status;
    const int count = int(r.lines.size());
    // Only the first entry whose file name equals oldName exactly is changed; its folder part is
    // kept.
    for (int i = 3; i <= count - 2; ++i) {
        const QString p = entryContent(r.lines[i], i - 3);
        if (p.isEmpty() || fileNamePart(p) != oldName)
            continue;
        // The entry is rebuilt around its new path, so a name can never touch the tags.
        const QString renamed = p.left(p.size() - oldName.size()) + newName;
        // A new name that an entry line cannot hold returns ReadError before anything is written.
        if (!unwritablePath({renamed}).isEmpty())
            return ReadStatus::ReadError;
        r.lines[i] = entryLine(i - 3, renamed);
        // Nothing is written unless an entry changed, so a file that is no playlist stays.
        if (!writeLines(path, r.lines))
            return ReadStatus::ReadError;
        break;
    }
    return r.status;
}

// Unlike Listespeichern, the message here does not name the playlist; a failed write returns
// ReadError without a message.
ReadStatus appendEntries(const QString& path, const QStringList& paths, QString* error) {
    const QString refused = unwritablePath(paths);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return ReadStatus::ReadError;
    }
    ReadResult r = readLines(path);
    if (r.status != ReadStatus::Ok)
        return r.status;
    // A file of only the three header lines gets its last line before entries are added.
    if (r.lines.size() < 4)
        r.lines.append(kLast);
    for (const QString& p : paths) {
        const int n = int(r.lines.size());
        // With n lines there are n - 4 entries, so the new one gets number n - 4 and goes before
        // the last line; six lines give number 2 at index 5.
        r.lines.insert(n - 1, entryLine(n - 4, p));
    }
    if (!writeLines(path, r.lines))
        return ReadStatus::ReadError;
    return ReadStatus::Ok;
}

} // namespace playlistfile
