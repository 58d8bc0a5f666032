#include "playlist/PlaylistFile.h"

#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "base/Texts.h"

#include <QFile>
#include <sys/stat.h>

namespace playlistfile {

namespace {

const QString kEntryClose = QStringLiteral("</entry>");

QString entryOpen(int k) {
    return QStringLiteral("<entry name=\"%1\">").arg(k);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString fileNamePart(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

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
    return textcodec::encodeLegacy(text);
}

QByteArray playlistBytes(const QStringList& paths) {
    return encodeLines(playlistLines(paths));
}

bool writeLines(const QString& file, const QStringList& lines, QString* error) {
    return safeWriteFile(file, encodeLines(lines), error);
}

bool Listespeichern(const QString& path, const QStringList& paths, QString* error) {
    return writeLines(path, playlistLines(paths), error);
}

bool fileExists(const QString& path) {
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

ReadResult readLines(const QString& path) {
    ReadResult r;
    if (path.trimmed().isEmpty() || !fileExists(path)) {
        r.status = ReadStatus::Missing;
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.status = ReadStatus::ReadError;
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        r.status = ReadStatus::ReadError;
        return r;
    }
    r.lines = splitLines(textcodec::decodeLegacy(bytes));
    if (r.lines.isEmpty())
        r.status = ReadStatus::Empty;
    else if (r.lines.size() < 3 || r.lines[2] != kLine3)
        r.status = ReadStatus::BadHeader;
    else
        r.status = ReadStatus::Ok;
    return r;
}

QString entryContent(const QString& line, int k) {
    QString s = line;
    s.remove(kEntryClose, Qt::CaseSensitive);
    s.remove(entryOpen(k), Qt::CaseSensitive);
    return s;
}

LoadResult readPlaylist(const QString& path, const std::function<void(int)>& progress) {
    LoadResult out;
    ReadResult r = readLines(path);
    out.status = r.status;
    if (r.status != ReadStatus::Ok)
        return out;
    const int count = int(r.lines.size());
    out.entryLines = count - 4;
    for (int i = 3; i <= count - 2; ++i) {
        const QString p = entryContent(r.lines[i], i - 3);
        out.entries.append(p);
        if (fileExists(p))
            out.accepted.append(p);
        if (progress && (i & 1023) == 0)
            progress(int(out.accepted.size()));
    }
    if (progress)
        progress(int(out.accepted.size()));
    return out;
}

QString loadMessage(ReadStatus status, const QString& path, int language) {
    switch (status) {
    case ReadStatus::Missing:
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
    ReadResult r = readLines(path);
    if (r.status == ReadStatus::Missing || r.status == ReadStatus::ReadError ||
        r.status == ReadStatus::Empty)
        return r.status;
    const int count = int(r.lines.size());
    for (int i = 3; i <= count - 2; ++i) {
        if (fileNamePart(entryContent(r.lines[i], i - 3)) != oldName)
            continue;
        r.lines[i].replace(oldName, newName, Qt::CaseSensitive);
        // Nothing is written unless an entry changed, so a file that is no playlist stays.
        if (!writeLines(path, r.lines))
            return ReadStatus::ReadError;
        break;
    }
    return r.status;
}

ReadStatus appendEntries(const QString& path, const QStringList& paths) {
    ReadResult r = readLines(path);
    if (r.status != ReadStatus::Ok)
        return r.status;
    if (r.lines.size() < 4)
        r.lines.append(kLast);
    for (const QString& p : paths) {
        const int n = int(r.lines.size());
        r.lines.insert(n - 1, entryLine(n - 4, p));
    }
    if (!writeLines(path, r.lines))
        return ReadStatus::ReadError;
    return ReadStatus::Ok;
}

} // namespace playlistfile
