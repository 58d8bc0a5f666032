/*
 * Checks the text table against the named ids. Every id has non-empty German (language 1) and
 * English (language 2) text, and ids are unique and between 1 and 999. Every numbered row of the
 * :/texts/texts.tsv resource matches exactly one id. The line-break and current-language lookups
 * give what the messages need.
 */
#include "base/TextIds.h"
#include "base/Texts.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Number of every row of the table as the resource holds it.
QList<int> tableNumbers() {
    QList<int> numbers;
    QFile f(QStringLiteral(":/texts/texts.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return numbers;
    // Empty lines and lines starting with # are skipped. The number is the first tab-separated
    // field, and a row whose first field is not a number is left out.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        bool ok = false;
        const int n = line.section(QLatin1Char('\t'), 0, 0).toInt(&ok);
        if (ok)
            numbers.append(n);
    }
    return numbers;
}

} // namespace

TEST(TextIds, EveryIdHasAGermanAndAnEnglishText) {
    for (const NamedText& t : kNamedTexts) {
        EXPECT_FALSE(textFor(1, t.id).trimmed().isEmpty()) << t.name << " has no German text";
        EXPECT_FALSE(textFor(2, t.id).trimmed().isEmpty()) << t.name << " has no English text";
    }
}

TEST(TextIds, NoTwoIdsShareANumber) {
    QMap<int, const char*> seen;
    for (const NamedText& t : kNamedTexts) {
        const int n = int(t.id);
        EXPECT_GT(n, 0) << t.name;
        EXPECT_LT(n, 1000) << t.name << ": numbers above 999 run into the other language";
        EXPECT_FALSE(seen.contains(n)) << t.name << " and " << seen.value(n) << " share " << n;
        seen.insert(n, t.name);
    }
}

TEST(TextIds, EveryRowOfTheTableHasANameAndAppearsOnce) {
    const QList<int> numbers = tableNumbers();
    // An empty list would mean the resource could not be read, and the loop below would then prove
    // nothing.
    ASSERT_FALSE(numbers.isEmpty());
    QSet<int> named;
    for (const NamedText& t : kNamedTexts)
        named.insert(int(t.id));
    QSet<int> rows;
    for (int n : numbers) {
        EXPECT_TRUE(named.contains(n)) << "row " << n << " has no named id";
        EXPECT_FALSE(rows.contains(n)) << "row " << n << " appears twice";
        rows.insert(n);
    }
}

TEST(Texts, LineBreaksOnlyWhereAsked) {
    // The table keeps the two characters; messages ask for real breaks.
    EXPECT_TRUE(textFor(1, Tx::RenameQuestion).contains(QStringLiteral("\\n")));
    // textLinesFor turns the stored backslash-n pairs into real newlines before arg fills %1 and
    // %2.
    EXPECT_EQ(textLinesFor(1, Tx::RenameQuestion).arg(QStringLiteral("a"), QStringLiteral("b")),
              QString::fromUtf8("a\nin\nb\nändern?"));
    EXPECT_EQ(textLinesFor(2, Tx::CannotPlay).count(QLatin1Char('\r')), 3);
    EXPECT_FALSE(textLinesFor(2, Tx::CannotPlay).contains(QLatin1Char('\\')));
    // Inserted parts are taken as they are, backslashes and placeholders included.
    EXPECT_EQ(textLinesFor(2, Tx::PlaylistUnreadable).arg(QStringLiteral("C:\\new\\%1.vsk")),
              QStringLiteral("I have found the Playlist\nC:\\new\\%1.vsk\n, but can't load it"));
}

TEST(Texts, CurrentLanguagePicksTheText) {
    // The saved language is restored at the end, so later tests see it unchanged.
    const int saved = Language;
    Language = 2;
    EXPECT_EQ(tx(Tx::ProcessDone), QStringLiteral("- done -"));
    EXPECT_EQ(txLines(Tx::SwitchToTarget).arg(QStringLiteral("a.ogg"), QStringLiteral("/c/")),
              QStringLiteral("The filename is: \n\na.ogg\n and is located in \n/c/\n\n"
                             "Should I switch there?"));
    Language = 1;
    EXPECT_EQ(tx(Tx::ProcessDone), QStringLiteral("- fertig -"));
    // Messages that exist in German only read the same in English.
    EXPECT_EQ(textFor(2, Tx::DeleteFilesQuestion), textFor(1, Tx::DeleteFilesQuestion));
    Language = saved;
}
