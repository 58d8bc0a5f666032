// Version arithmetic: "a.b.c.d" texts as one comparable number, and the program's own version.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

int64_t PartOrZero(const QStringList& parts, int index);
int64_t VersionToInt64(const QString& v);
bool isNewerVersion(const QString& newVersion, const QString& akVersion);
QString GetCurrentVersion(bool versionWord, bool eins, bool zwei, bool drei, bool vier);
// The program's version as the window title, the about box and the command-line tool show
// it: all four numbers, so every place names the same build.
QString programVersion();
