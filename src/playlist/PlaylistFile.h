// The playlist file: an XML-like line format written and read line by line, not by an
// XML parser. Nothing inside an entry is escaped, so paths come back exactly as written;
// an entry is only what lies between its own opening tag at the start of its line and the
// closing tag at the end, so no path can end its entry early or make another one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace playlistfile {

inline const QString kLine1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
inline const QString kLine2 = QStringLiteral("<!DOCTYPE playliste[<!ELEMENT playliste ANY>]>");
inline const QString kLine3 = QStringLiteral("<playliste m_vaskelo>");
inline const QString kLast = QStringLiteral("</playliste m_vaskelo>");

// One entry line for 0-based position k.
QString entryLine(int k, const QString& path);
// Larger files are refused unread: no playlist we write comes near this.
constexpr qint64 kMaxBytes = qint64(64) << 20;
// An entry line takes at least 26 bytes, so a file with more lines is not one we wrote.
constexpr qsizetype kMaxLines = qsizetype(1) << 22;

// Empty when every path can be written and read back unchanged; else why the first one
// that cannot (a line break or NUL in it, or broken UTF-16), naming that path.
QString unwritablePath(const QStringList& paths);

// Every line of a playlist holding these full paths.
QStringList playlistLines(const QStringList& paths);
// Lines joined with CR LF after each one, Windows-1252 when every character fits and the
// bytes cannot be taken for UTF-8 when read back, else UTF-8.
QByteArray encodeLines(const QStringList& lines);
// The writer's exact bytes for these paths.
QByteArray playlistBytes(const QStringList& paths);

// Replaces the file in one step (a crash or full disk leaves the old file intact).
bool writeLines(const QString& file, const QStringList& lines, QString* error = nullptr);
// Writes the list to path; refuses (with the reason in error) paths that cannot be read back.
bool Listespeichern(const QString& path, const QStringList& paths, QString* error = nullptr);

enum class ReadStatus { Ok, Missing, ReadError, Empty, BadHeader };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QStringList lines;
};

// Reads all lines (CR LF, CR or LF; a final line break adds no empty line). Only a regular
// file of at most kMaxBytes and kMaxLines is read (else ReadError); its first three lines
// are read and checked before the rest, and a third line other than exactly kLine3 gives
// BadHeader.
ReadResult readLines(const QString& path);

// Reads a playlist as readLines does but holds only one line at a time: begin(entry lines)
// once the file is accepted, then entry(k, line) for each entry line (4th to second-to-last).
ReadStatus forEachEntryLine(const QString& path, const std::function<void(int)>& begin,
                            const std::function<void(int, const QString&)>& entry);

// The path inside entry line at 0-based entry position k: what lies between the opening
// tag carrying k at the start and "</entry>" at the end, letter case exact. Empty for a
// line of another shape (a wrong number, other letter case, a missing tag).
QString entryContent(const QString& line, int k);

// True for an existing entry that is not a folder.
bool fileExists(const QString& path);
bool fileExists(const char* native);

// Reads a playlist as forEachEntryLine does and gives each entry of the right shape (see
// entryContent) with a non-empty path as entry(k, path, native): the path as text and as
// the file system's bytes, NUL-terminated. Entry lines of another shape are skipped.
ReadStatus forEachEntry(const QString& path, const std::function<void(int)>& begin,
                        const std::function<void(int, const QString&, const char*)>& entry);

struct LoadResult {
    ReadStatus status = ReadStatus::Missing;
    int entryLines = 0;   // line count - 4
    QStringList accepted; // full paths of existing files, in order
    QStringList entries;  // every entry's path, in order, missing files included
};
// Reads a playlist and keeps the entries whose files exist; progress(accepted) is called
// now and then during long lists.
LoadResult readPlaylist(const QString& path, const std::function<void(int)>& progress = {});

// The message the load shows for a status in a language (1 German, 2 English); empty when
// none is shown (Ok, a blank path that is missing, BadHeader which shows text 169).
QString loadMessage(ReadStatus status, const QString& path, int language);

// Replaces oldName by newName in the first entry whose file name is oldName. Returns the
// read status (Missing when the file does not exist; nothing is written then).
ReadStatus PlayListeÄndern(const QString& path, const QString& oldName, const QString& newName);

// Inserts entries for paths before the last line, continuing the numbering. BadHeader
// leaves the file as it is; so does a path that cannot be written (ReadError, the reason
// in error).
ReadStatus appendEntries(const QString& path, const QStringList& paths, QString* error = nullptr);

} // namespace playlistfile
