// File operations on names and patterns: listing, copying, deleting; and waiting with the
// event loop running.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

int GetFiles(const QString& path);
void FindFiles(const QString& aPath, const QString& aFindMask, bool aWithSub, QStringList* aResult);
bool DeleteFiles(const QString& aFile);
bool CopyFileEx(const QString& aSource, const QString& aDest, bool aRenameCheck);

// Waits while the event loop keeps running, so windows repaint and Stop still works.
void pause(int msecs);

// Name order as people read it: runs of digits compare by their value ("2" before "10"),
// everything else without regard to letter case; ties fall back to the exact text.
bool naturalLess(const QString& a, const QString& b);
// The same order for names of plain ASCII, on their bytes (a folder scan sorts them before
// it makes strings of them).
bool naturalLessAscii(std::string_view a, std::string_view b);
