// Walks a folder tree once with readdir: each folder's files in natural name order, then each
// subfolder (in the same order) the same way. Links to folders are not followed, so a
// link loop cannot recurse forever; unreadable folders contribute nothing.
#pragma once

#include <QList>
#include <QString>
#include <functional>

struct ScanEntry {
    QString folder; // with trailing "/", shared between the entries of one folder
    QString name;
    bool isDir = false;
    bool playable = false; // a file whose name isPlayable
};
// A scan's list grows by moving its memory, not by moving entry after entry.
Q_DECLARE_TYPEINFO(ScanEntry, Q_RELOCATABLE_TYPE);

// Every entry below folder (files and folders), in scan order. tick() is called every few
// hundred entries so the window can handle pending events.
QList<ScanEntry> scanTree(const QString& folder, const std::function<void()>& tick = {});

// The lower-cased extension (from the last ".") is one of the playable types.
bool isPlayable(const QString& name);

// How the scan takes one folder entry. The file system's d_type answers without a stat
// where it can; DT_UNKNOWN and links are looked at below dirFd.
enum class EntryKind { File, Folder, LinkToFolder };
EntryKind entryKind(int dirFd, const char* name, unsigned char dType);
