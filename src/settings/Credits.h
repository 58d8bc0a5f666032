// The credits list: every library and tool the program uses, with its licence, read from
// the list built into the program.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace settings {

struct CreditEntry {
    QString name;
    QString licence;
    QString address;
    QStringList covers; // build names: pkg-config modules, CMake packages, programs
    QString useGerman;
    QString useEnglish;
};

// Rows of a credits file. Lines starting with "#" and blank lines are skipped; a row without
// its six columns or with an address other than http(s) is an error naming its line.
QList<CreditEntry> parseCredits(const QByteArray& text, QString* error);

// The list built into the program.
QList<CreditEntry> builtInCredits();

// The list as plain text, one entry per line block, in the given language (1 or 2).
QString creditsText(const QList<CreditEntry>& entries, int language);
// The same as rich text with a link per entry, for the credits window.
QString creditsHtml(const QList<CreditEntry>& entries, int language);

} // namespace settings
