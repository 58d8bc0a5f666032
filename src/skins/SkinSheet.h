// Reading a style sheet's structure: rules of selectors and "name: value" declarations.
// Qt drops a sheet it cannot parse without a word, so the program checks the structure
// itself before applying one and falls back to the default style when it is broken.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace skins {

struct Declaration {
    QString name; // lower case
    QString value;
    int line = 0;
};

struct Rule {
    QStringList selectors;
    QList<Declaration> declarations;
    int line = 0;

    // The value of the last declaration with this name; empty when there is none.
    QString value(const QString& name) const;
};

struct ParsedSheet {
    QList<Rule> rules;
    QString error; // in the current language; empty when the sheet is sound
    bool ok() const { return error.isEmpty(); }
};

// Splits the sheet into rules. A stray or missing brace, a declaration without a colon, an
// unclosed comment or string, or a sheet without any rule is an error naming its line.
ParsedSheet parseSheet(const QString& text);

} // namespace skins
