// The styles the program offers: one style sheet per file in the program's "styles" folder,
// named by the file, with "Cyan Dusk" first as the default; reading a sheet safely, and the
// stored choice ("skin" and "skinindex").
#pragma once

#include "skins/SkinSheet.h"

#include <QString>
#include <QStringList>

namespace skins {

inline const QString kDefaultSkin = QStringLiteral("Cyan Dusk");
// No real sheet comes near this; a bigger file is not a style sheet.
inline constexpr qint64 kMaxSheetBytes = 512 * 1024;

// The program's style folder, with a trailing "/".
QString styleFolder();

// The style names in list order: the default first, the others by name.
QStringList skinNames(const QString& folder = styleFolder());

// The sheet file of a style; empty for a name that could lead out of the folder.
QString sheetPath(const QString& name, const QString& folder = styleFolder());

struct LoadedSheet {
    QString path;
    QString text;
    ParsedSheet parsed;
    QString error; // in the current language: cannot be read, too large, not UTF-8 or broken
    bool ok() const { return error.isEmpty(); }
};

// Reads and parses a sheet file: regular files only, at most kMaxSheetBytes, UTF-8.
LoadedSheet loadSheet(const QString& path);

// The stored style name, or the default when none is stored.
QString storedSkin();
// The stored list position (0 when none or not a number).
int storedSkinIndex();
// Stores the chosen style's name and list position.
void storeSkinChoice(const QString& name, int index);

} // namespace skins
