/*
 * Checks the helpers the rest of the program shares: version numbers, cleaning of track and file
 * names, number checks, file search, deletion and copying, the table of playable extensions, and a
 * natural sort order. Most tests feed fixed inputs and compare the outputs with expected values.
 * The file tests build a small tree in a fresh temporary folder through the FilesTest fixture. The
 * last test checks that the byte-string variant of the natural order agrees with the QString
 * variant on every pair of hundreds of generated names.
 */
#include "base/FileOps.h"
#include "base/NameCleaning.h"
#include "base/Paths.h"
#include "base/Version.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iterator>

TEST(Version, Arithmetic) {
    // The expected value equals 1·2^48 + 2·2^32 + 3·2^16 + 4. The next checks show that missing
    // parts count as zero, spaces around a part are ignored, and a non-numeric part such as "x"
    // counts as zero.
    EXPECT_EQ(VersionToInt64(QStringLiteral("1.2.3.4")), 281483566841860LL);
    EXPECT_EQ(VersionToInt64(QStringLiteral(" 2 ")), VersionToInt64(QStringLiteral("2.0.0.0")));
    EXPECT_EQ(VersionToInt64(QStringLiteral("1.x.3")), VersionToInt64(QStringLiteral("1.0.3")));
    EXPECT_EQ(VersionToInt64(QStringLiteral("3.2")), VersionToInt64(QStringLiteral("3.2.0.0")));
    // Parts are added, not masked: 65536 in the build field spills into the release field.
    EXPECT_EQ(VersionToInt64(QStringLiteral("0.0.0.65536")),
              VersionToInt64(QStringLiteral("0.0.1")));
    EXPECT_FALSE(isNewerVersion(QStringLiteral("4.1"), QStringLiteral("4.1.0.0")));
    EXPECT_TRUE(isNewerVersion(QStringLiteral("4.1.0.1"), QStringLiteral("4.1")));
    EXPECT_FALSE(isNewerVersion(QStringLiteral("4.0.9"), QStringLiteral("4.1")));
}

TEST(Version, CurrentVersionText) {
    // With all five flags set, the text begins with "Version " and has four dotted parts. The
    // second call, with its first and last flags cleared, yields three parts.
    const QString full = GetCurrentVersion(true, true, true, true, true);
    EXPECT_TRUE(full.startsWith(QStringLiteral("Version ")));
    EXPECT_EQ(full.count(QLatin1Char('.')), 3);
    EXPECT_EQ(GetCurrentVersion(false, true, true, true, false).count(QLatin1Char('.')), 2);
}

TEST(NameCleaning, Cases) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Each pair shows one rule. Slashes, colons, question marks, "#" and the other listed signs,
    // U+0094 among them, are dropped. UTF-8 pairs read as single bytes, such as U+00C3 U+00A4,
    // become the one character they encode. U+00C2 U+00B4 becomes an apostrophe. Backslash, dot
    // and apostrophe are kept.
    const Case cases[] = {
        {u"A/B: Live?", u"AB Live"},
        {u"\u00C3\u00A4rger", u"\u00E4rger"},
        {u"a#b", u"ab"},
        {u"x\"&*+<>|\u0094y", u"xy"},
        {u"Stra\u00C3\u0178e", u"Stra\u00DFe"},
        {u"It\u00C2\u00B4s", u"It's"},
        {u"a\\b.c'd", u"a\\b.c'd"},
    };
    // The streamed input names the failing case. EXPECT lets the loop report every bad case
    // instead of stopping at the first.
    for (const Case& c : cases)
        EXPECT_EQ(replaceSonderzeichenToGerman(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(NameCleaning, Dirstring) {
    // Only the ".cda" ending and the question mark go; the colon inside the folder name "a:b"
    // stays.
    EXPECT_EQ(dirstring(QStringLiteral("/dev/sr0/Track05.cda")),
              QStringLiteral("/dev/sr0/Track05"));
    EXPECT_EQ(dirstring(QStringLiteral("/m/a:b/What?.cda")), QStringLiteral("/m/a:b/What"));
}

TEST(NameCleaning, CdInfo) {
    // Records are separated by carriage returns, and the value runs from after "KEY=" to the next
    // one. The slash is removed, which leaves two spaces in "Artist  Album", and a backslash
    // becomes an underscore.
    const QString rec = QStringLiteral("DISCID=1234\rDTITLE=Artist / Album\rDYEAR=1999\r");
    EXPECT_EQ(CD_info(rec, QStringLiteral("DTITLE")), QStringLiteral("Artist  Album"));
    EXPECT_EQ(CD_info(QStringLiteral("TTITLE0=A\\B\r"), QStringLiteral("TTITLE0")),
              QStringLiteral("A_B"));
    // No carriage return after the value: nothing.
    EXPECT_EQ(CD_info(QStringLiteral("DTITLE=x"), QStringLiteral("DTITLE")), QString());
    // Absent key: the first line after length + 1 characters.
    EXPECT_EQ(CD_info(QStringLiteral("abcdefgh\r"), QStringLiteral("zz")), QStringLiteral("defgh"));
}

TEST(NameCleaning, NoHTML) {
    // The slash becomes an underscore, the colon a comma, and "." and "!" are removed. In the
    // second string the backslash becomes a hyphen, the misread UTF-8 pair is repaired, and the
    // apostrophe and question mark go.
    QString s = QStringLiteral("Rock/Pop: Vol. 1!");
    NoHTML(s);
    EXPECT_EQ(s, QStringLiteral("Rock_Pop, Vol 1"));
    QString t = QString::fromUtf16(u"a\\b \u00C3\u00A4 it's?");
    NoHTML(t);
    EXPECT_EQ(t, QString::fromUtf16(u"a-b \u00E4 its"));
    // Text longer than 255 characters is cut to 255.
    QString longText(300, QLatin1Char('x'));
    NoHTML(longText);
    EXPECT_EQ(longText.size(), 255);
    // Characters outside Windows-1252 are kept, not turned into "?".
    QString cyr = QString::fromUtf16(u"\u041C\u0443\u0437\u044B\u043A\u0430");
    const QString before = cyr;
    NoHTML(cyr);
    EXPECT_EQ(cyr, before);
}

TEST(NameCleaning, WithoutLeadingNumber) {
    // In these cases a leading digit run, with the spaces, dots or hyphens after it, is removed
    // and the result is trimmed. The removed prefix never exceeds six characters, which is why
    // "123456789.mp3" keeps "789". A stem shorter than seven characters is left untouched.
    const std::pair<const char*, const char*> cases[] = {
        {"01 - Intro.mp3", "Intro.mp3"},
        {"Song.mp3", "Song.mp3"},
        {"123456789.mp3", "789.mp3"},
        {"  07. Long title.flac  ", "Long title.flac"},
        {"Abcdefgh.mp3", "Abcdefgh.mp3"},
        {"01 Song.mp3", "Song.mp3"},      // "01 Song" has exactly seven characters
        {"1 Song.mp3", "1 Song.mp3"},     // six: too short to be cleaned
        {"track.01.mp3", "track.01.mp3"}, // no leading number
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(f_withoutLeedingNumber(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Numbers, IsZahl) {
    // "0" is rejected, as are empty text, text with a letter, and eleven nines, which lie beyond
    // the range of a 32-bit int. A leading zero and a minus sign are accepted.
    EXPECT_FALSE(isZahl(QStringLiteral("0")));
    EXPECT_FALSE(isZahl(QString()));
    EXPECT_FALSE(isZahl(QStringLiteral("12a")));
    EXPECT_FALSE(isZahl(QStringLiteral("99999999999")));
    EXPECT_TRUE(isZahl(QStringLiteral("07")));
    EXPECT_TRUE(isZahl(QStringLiteral("-3")));
}

TEST(Sql, Quote) {
    EXPECT_EQ(qs(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    EXPECT_EQ(qs(QString()), QStringLiteral("''"));
}

// QTemporaryDir gives each test a fresh folder that is removed with the fixture. touch creates a
// one-byte file at a relative path, making any missing parent folders first.
class FilesTest : public ::testing::Test {
protected:
    void touch(const QString& rel) {
        const QString p = dir_.path() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        // ASSERT_TRUE in a void helper returns only from touch, so the test itself goes on after a
        // failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Paths built from root() are compared as plain strings with what FindFiles returns, so the
    // separator placement must match exactly.
    QString root() const { return dir_.path() + QLatin1Char('/'); }
    QTemporaryDir dir_;
};

TEST_F(FilesTest, FindFilesListsAFolderBeforeItsSubfolders) {
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("b.MP3"));
    touch(QStringLiteral("c.txt"));
    touch(QStringLiteral("sub/d.mp3"));
    touch(QStringLiteral("sub/deeper/e.mp3"));
    QStringList found;
    // The pattern also matches "b.MP3", so matching ignores case, while "c.txt" is left out. A
    // folder's files come before those of its subfolders. The order within one folder is not
    // fixed, so the first two results are checked only as a set.
    FindFiles(dir_.path(), QStringLiteral("*.mp3"), true, &found);
    ASSERT_EQ(found.size(), 4);
    const QStringList top = found.mid(0, 2);
    EXPECT_TRUE(top.contains(root() + QStringLiteral("a.mp3")));
    EXPECT_TRUE(top.contains(root() + QStringLiteral("b.MP3")));
    EXPECT_EQ(found[2], root() + QStringLiteral("sub/d.mp3"));
    EXPECT_EQ(found[3], root() + QStringLiteral("sub/deeper/e.mp3"));

    QStringList flat;
    FindFiles(dir_.path(), QStringLiteral("*.mp3"), false, &flat);
    EXPECT_EQ(flat.size(), 2);
    QStringList none;
    // An empty or missing start folder adds nothing to the list.
    FindFiles(QString(), QStringLiteral("*.mp3"), true, &none);
    FindFiles(root() + QStringLiteral("missing"), QStringLiteral("*"), true, &none);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(GetFiles(root()), 4); // a, b, c and the folder sub
    EXPECT_EQ(GetFiles(root() + QStringLiteral("missing/")), 0);
}

TEST_F(FilesTest, DeleteAndCopy) {
    touch(QStringLiteral("t/one.tmp"));
    touch(QStringLiteral("t/two.tmp"));
    touch(QStringLiteral("t/keep.txt"));
    // The wildcard removes only the matching files in that folder and leaves "keep.txt".
    EXPECT_TRUE(DeleteFiles(root() + QStringLiteral("t/*.tmp")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("t/one.tmp")));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("t/keep.txt")));

    EXPECT_TRUE(CopyFileEx(root() + QStringLiteral("t/keep.txt"),
                           root() + QStringLiteral("copy.txt"), false));
    // With the last argument true, an existing target is not overwritten; the copy gets " (2)"
    // before its extension instead. A missing source makes the copy return false.
    EXPECT_TRUE(CopyFileEx(root() + QStringLiteral("t/keep.txt"),
                           root() + QStringLiteral("copy.txt"), true));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("copy (2).txt")));
    EXPECT_FALSE(CopyFileEx(root() + QStringLiteral("nothing.txt"),
                            root() + QStringLiteral("x.txt"), false));

    // A folder given with its trailing separator goes as a whole.
    EXPECT_TRUE(DeleteFiles(root() + QStringLiteral("t/")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("t")));
    // Deleting the folder again once it is gone returns false.
    EXPECT_FALSE(DeleteFiles(root() + QStringLiteral("t/")));
}

TEST(Playable, TableOrder) {
    // Tests index this list by position, so its 25 entries must keep their order.
    const QStringList& t = dattyp();
    ASSERT_EQ(t.size(), 25);
    EXPECT_EQ(t[0], QStringLiteral(".mp3"));
    EXPECT_EQ(t[6], QStringLiteral("m4p"));
    EXPECT_EQ(t[14], QStringLiteral(".mid"));
    EXPECT_EQ(t[24], QStringLiteral(".mov"));
}

TEST(NaturalOrder, DigitRunsCompareByValue) {
    // Each pair must be less one way and not the other. Digit runs compare by value even past the
    // 64-bit range, and leading zeros do not raise a value: "007" sorts before "8". Letter case is
    // folded, "[" sorts before letters, and non-ASCII digits count by their value.
    const std::pair<const char*, const char*> lessPairs[] = {
        {"2 Song.mp3", "10 Song.mp3"},
        {"Track 9.flac", "Track 10.flac"},
        {"track 3.mp3", "Track 4.mp3"},
        {"a.mp3", "B.mp3"},
        {"CD1/01.mp3", "CD2/01.mp3"},
        {"007.mp3", "8.mp3"},
        {"99999999999999999999.mp3", "100000000000000000000.mp3"},
        // Case folding and digits beyond ASCII.
        {"a.mp3", "Z.mp3"},
        {"[1].mp3", "a.mp3"},
        {"\u00e9a.mp3", "\u00c9b.mp3"},
        {"\u0662.mp3", "\u0661\u0660.mp3"},
    };
    for (const auto& [a, b] : lessPairs) {
        EXPECT_TRUE(naturalLess(QString::fromUtf8(a), QString::fromUtf8(b))) << a << " < " << b;
        EXPECT_FALSE(naturalLess(QString::fromUtf8(b), QString::fromUtf8(a))) << b << " > " << a;
    }
    // Equal strings are not less than each other, which keeps the relation irreflexive as sorting
    // needs.
    EXPECT_FALSE(naturalLess(QStringLiteral("x1"), QStringLiteral("x1")));
}

namespace {

// Names a generator makes from the characters where the byte order and the natural order part
// ways: digit runs with and without leading zeros, runs longer than eight digits, both letter
// cases, and the ASCII signs between the digits and the letters.
QStringList trickyAsciiNames(int count, unsigned seed) {
    static const char* const parts[] = {"0",          "00", "007", "1", "9", "10",  "123456789",
                                        "1234567890", "a",  "A",   "b", "Z", "z",   "_",
                                        "[",          " ",  ".",   "-", "~", "\x01"};
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step. The fixed seed makes the names the same on every run, so a
        // failure can be repeated. The upper bits are used because the low bits of such a
        // generator repeat in short cycles.
        seed = seed * 1103515245u + 12345u;
        QString n;
        // Each name joins one to five parts.
        for (unsigned k = 1 + (seed >> 16) % 5; k > 0; --k) {
            seed = seed * 1103515245u + 12345u;
            n += QLatin1String(parts[(seed >> 16) % std::size(parts)]);
        }
        names.append(n);
    }
    return names;
}

} // namespace

TEST(NaturalOrder, AsciiBytesSortLikeTheStrings) {
    // The extra names add the empty string and "x" followed by zero runs of different lengths,
    // where leading zeros alone decide the order.
    QStringList names = trickyAsciiNames(400, 7);
    names << QString() << QStringLiteral("x") << QStringLiteral("x0") << QStringLiteral("x00")
          << QStringLiteral("x000000001") << QStringLiteral("x1");
    // Every ordered pair of the 406 names is checked, each name with itself included, which makes
    // 164,836 comparisons. ASSERT stops at the first disagreement, so one bug does not flood the
    // output.
    for (const QString& a : names) {
        const std::string ab = a.toStdString();
        for (const QString& b : names)
            ASSERT_EQ(naturalLessAscii(ab, b.toStdString()), naturalLess(a, b))
                << '"' << ab << "\" < \"" << b.toStdString() << '"';
    }
}
