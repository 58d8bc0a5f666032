/*
 * Loads the tab-separated text table from the resource once, on first use, and answers every
 * lookup from that cache under the key language x 1000 + number. The wrappers without a language
 * argument read the global Language. A missing resource, a missing row or an unknown id all give
 * an empty string, never an error.
 */
#include "base/Texts.h"

#include <QFile>
#include <QHash>

// Starts at 1, the German side of the table, until a stored setting is assigned.
int Language = 1;

namespace {

QHash<int, QString> loadTable() {
    QHash<int, QString> table;
    QFile f(QStringLiteral(":/texts/texts.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return table;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() < 3)
            continue;
        bool ok = false;
        const int n = cells[0].toInt(&ok);
        if (!ok)
            continue;
        // Column 1 fills the German key and column 2 the English key; a number that appears twice
        // keeps its later row.
        table.insert(1000 + n, cells[1]);
        table.insert(2000 + n, cells[2]);
    }
    return table;
}

const QHash<int, QString>& table() {
    // A function-local static is initialised once, even when several threads ask at the same time.
    static const QHash<int, QString> t = loadTable();
    return t;
}

} // namespace

int effectiveLanguage(int stored) {
    return stored == 2 ? 2 : 1;
}

QString textById(int id) {
    return table().value(id);
}

QString textFor(int language, Tx id) {
    return textById(effectiveLanguage(language) * 1000 + int(id));
}

QString tx(Tx id) {
    return textFor(Language, id);
}

QString textLinesFor(int language, Tx id) {
    QString t = textFor(language, id);
    // Only the two-character escapes change, so a row "A\nB" becomes two lines while real text
    // stays untouched.
    t.replace(QLatin1String("\\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\\r"), QLatin1String("\r"));
    return t;
}

QString txLines(Tx id) {
    return textLinesFor(Language, id);
}
