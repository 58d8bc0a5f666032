// The playlist file: an XML-like line format written and read line by line, not by an
// XML parser. Nothing inside an entry is escaped, so paths come back exactly as written.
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
// Every line of a playlist holding these full paths.
QStringList playlistLines(const QStringList& paths);
// Lines joined with CR LF after each one, Windows-1252 when every character fits, else UTF-8.
QByteArray encodeLines(const QStringList& lines);
// The writer's exact bytes for these paths.
QByteArray playlistBytes(const QStringList& paths);

// Replaces the file in one step (a crash or full disk leaves the old file intact).
bool writeLines(const QString& file, const QStringList& lines, QString* error = nullptr);
// Writes the list to path.
bool Listespeichern(const QString& path, const QStringList& paths, QString* error = nullptr);

enum class ReadStatus { Ok, Missing, ReadError, Empty, BadHeader };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QStringList lines;
};

// Reads all lines (CR LF, CR or LF; a final line break adds no empty line). A third
// line other than exactly kLine3 gives BadHeader.
ReadResult readLines(const QString& path);

// The path inside entry line at 0-based entry position k: every "</entry>" and the
// opening tag carrying k removed, letter case exact. Other lines keep their prefix.
QString entryContent(const QString& line, int k);

// True for an existing entry that is not a folder.
bool fileExists(const QString& path);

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
// leaves the file as it is.
ReadStatus appendEntries(const QString& path, const QStringList& paths);

} // namespace playlistfile
