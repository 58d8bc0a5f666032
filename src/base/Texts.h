// The numbered text table in two languages. A text is found as language x 1000 + n;
// the table itself is the resource file texts.tsv, which a translator can edit.
#pragma once

#include "base/TextIds.h"

#include <QString>

// 1 = German, 2 = English; read by every window that picks its texts.
extern int Language;

// A text in the given language; any language other than 2 gives German.
QString textFor(int language, Tx id);
// A text in the current language.
QString tx(Tx id);
// Message texts with their two-character escapes \n and \r turned into line breaks; the table
// keeps them as written, so texts that show them literally stay as they are.
QString textLinesFor(int language, Tx id);
QString txLines(Tx id);
// Text by its full id (1000 + n German, 2000 + n English); empty when there is none.
QString textById(int id);
// The language a stored value stands for: 2 stays English, everything else is German.
int effectiveLanguage(int stored);
