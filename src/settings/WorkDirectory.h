// A newly chosen work directory: the conversion, playlist and recording folders below it are
// created at once and the four folder keys written, before the settings dialog is closed.
#pragma once

#include <QString>

namespace settings {

// The three folders the work directory carries, named as the start-up names them, so the
// next start finds the same folders again.
struct WorkFolders {
    QString work;
    QString convert;
    QString playlists;
    QString records;
};

// The folders for the work directory chosen (absolute, without a trailing "/").
WorkFolders workFoldersFor(const QString& chosen);

// Creates a folder with every missing parent. False with the system error number when a part
// of the path cannot be made, is no folder, or the folder cannot be written to.
bool makeFolderPath(const QString& path, int* errnum);

// Creates the three folders, then writes "workdirectory", "convertdirectory", "playlistpath"
// and "recorddirectory" and sets the folders of this run. When a folder cannot be created
// nothing is written and the run keeps its folders; error names the folder and the cause in
// the current language. A failed key write also returns false with the cause.
bool applyWorkDirectory(const QString& chosen, QString* error);

} // namespace settings
