// The numbered text table in two languages. A text is found as language x 1000 + n;
// the table itself is the resource file texts.tsv, which a translator can edit.
#pragma once

#include <QString>

// 1 = German, 2 = English; read by every window that picks its texts.
extern int Language;

// Text n in the given language; any language other than 2 gives German.
QString textFor(int language, int n);
// Text n in the current language.
QString tx(int n);
// Text by its full id (1000 + n German, 2000 + n English); empty when there is none.
QString textById(int id);
// The language a stored value stands for: 2 stays English, everything else is German.
int effectiveLanguage(int stored);
