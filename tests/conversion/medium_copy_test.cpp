// Copying titles to a storage medium: renumbering what is there, the number width, titles
// already there, and writes that fail half way.
#include "base/Texts.h"
#include "conversion/MediumCopy.h"
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The table fixes the width of the renumbering prefix: never below two digits, three from 100
// titles, and four from 1000 on. It stays four even at 20000, so the width does not simply follow
// the digit count there.
TEST(MediumCopyRulesTest, NumberWidth) {
    const int cases[][2] = {{0, 2}, {99, 2}, {100, 3}, {999, 3}, {1000, 4}, {20000, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(numberWidth(c[0]), c[1]) << c[0];
}

// Only a leading non-zero number followed by a hyphen is stripped, with or without spaces around
// it. All spaces after the hyphen go too, so "12 -  A - B" keeps only "A - B". A zero number, a
// trailing number, a bare number with no hyphen, and a name that would be left empty ("1 - .mp3")
// all come back unchanged.
TEST(MediumCopyRulesTest, LeadingNumbers) {
    const char* cases[][2] = {
        {"03 - Song.mp3", "Song.mp3"},      {"3-Song.mp3", "Song.mp3"},
        {"12 -  A - B.mp3", "A - B.mp3"},   {"00 - Zero.mp3", "00 - Zero.mp3"},
        {"Song - 03.mp3", "Song - 03.mp3"}, {"1 - .mp3", "1 - .mp3"},
        {"1999.mp3", "1999.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutLeadingNumber(c[0]), c[1]) << c[0];
}

// Each test gets a fresh scratch home holding a source folder and a folder that stands for the
// storage medium.
class MediumCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        src_ = home_.path() + "src/";
        stick_ = home_.path() + "stick/";
        ASSERT_TRUE(QDir().mkpath(src_));
        ASSERT_TRUE(QDir().mkpath(stick_));
    }
    void put(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
    }
    // Hidden files are listed too, so a leftover hidden part file would show up in the comparison;
    // sorting by name makes the expected lists order-exact.
    QStringList stickFiles() const {
        return QDir(stick_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    testsupport::ScratchHome home_;
    QString src_, stick_;
};

// Files already on the medium keep their name order ("03 - Song" sorts before "Other") and become
// 01 and 02. The new title follows as 03. The non-audio notes.txt is neither renumbered nor
// counted.
TEST_F(MediumCopyTest, WithNumbersRenumbersAndContinues) {
    put(stick_ + "03 - Song.mp3", "song");
    put(stick_ + "Other.mp3", "other");
    put(stick_ + "notes.txt", "not audio");
    put(src_ + "New.flac", "new");
    put(src_ + "Song.mp3", "song again");
    ConvertRowList rows;
    rows.addPath(src_ + "New.flac");
    rows.addPath(src_ + "Song.mp3");
    rows.addPath(src_ + "gone.mp3");
    QList<MediumCopyItem> seen;
    // The callback is called once per row, in row order, so seen[i] belongs to row i.
    const MediumCopyResult r = TitelAufSpeichermediumSpeichern(
        rows, stick_, true, [&seen](const MediumCopyItem& i) { seen << i; });
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.renameErrors.isEmpty());
    EXPECT_EQ(stickFiles(),
              QStringList({"01 - Song.mp3", "02 - Other.mp3", "03 - New.flac", "notes.txt"}));
    EXPECT_EQ(testsupport::readFile(stick_ + "01 - Song.mp3"), "song");
    EXPECT_EQ(testsupport::readFile(stick_ + "03 - New.flac"), "new");
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].status, MediumCopyItem::Copied);
    // Song.mp3 matches the numbered "03 - Song.mp3" once its number is ignored. It is not copied
    // again, so the medium still holds "song", and its row is unticked.
    EXPECT_EQ(seen[1].status, MediumCopyItem::AlreadyThere);
    EXPECT_FALSE(rows.checked(1));
    EXPECT_EQ(seen[2].status, MediumCopyItem::Missing);
}

TEST_F(MediumCopyTest, WithoutNumbersRemovesThem) {
    put(stick_ + "03 - Song.mp3", "song");
    put(stick_ + "Other.mp3", "other");
    // Quotes, a dollar sign and a newline in the name must pass through to the medium unchanged.
    put(src_ + "New \"$x\"\n.mp3", "new");
    ConvertRowList rows;
    rows.addPath(src_ + "New \"$x\"\n.mp3");
    TitelAufSpeichermediumSpeichern(rows, stick_, false);
    EXPECT_EQ(stickFiles(), QStringList({"New \"$x\"\n.mp3", "Other.mp3", "Song.mp3"}));
}

// A rename that would replace another file keeps the old name and says so.
TEST_F(MediumCopyTest, RenamingNeverReplacesAFile) {
    // Stripping "1 - Song.mp3" would land on the existing "Song.mp3"; both files keep their
    // contents.
    put(stick_ + "1 - Song.mp3", "numbered");
    put(stick_ + "Song.mp3", "plain");
    ConvertRowList rows;
    put(src_ + "x.mp3", "x");
    rows.addPath(src_ + "x.mp3");
    const MediumCopyResult r = TitelAufSpeichermediumSpeichern(rows, stick_, false);
    EXPECT_EQ(r.renameErrors.size(), 1);
    EXPECT_EQ(testsupport::readFile(stick_ + "Song.mp3"), "plain");
    EXPECT_EQ(testsupport::readFile(stick_ + "1 - Song.mp3"), "numbered");
}

// With 99 files on the medium plus one new title there are 100, so the width is 3. The existing
// names sort as text (t0, t1, t10 … t98), which makes t0 number 001 and t98 number 099; the new
// title is 100.
TEST_F(MediumCopyTest, WidthFollowsTheCount) {
    for (int i = 0; i < 99; ++i)
        put(stick_ + QString("t%1.mp3").arg(i), "x");
    put(src_ + "new.mp3", "new");
    ConvertRowList rows;
    rows.addPath(src_ + "new.mp3");
    TitelAufSpeichermediumSpeichern(rows, stick_, true);
    EXPECT_TRUE(QFile::exists(stick_ + "001 - t0.mp3"));
    EXPECT_TRUE(QFile::exists(stick_ + "099 - t98.mp3"));
    EXPECT_TRUE(QFile::exists(stick_ + "100 - new.mp3"));
}

// A stick that fills up or is pulled out: never a half file under a title's name.
TEST_F(MediumCopyTest, AFailedCopyLeavesNoHalfFile) {
    // Each byte is i*7, so the data varies from byte to byte and a truncated or shifted copy
    // cannot compare equal.
    QByteArray big(300000, 'a');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    put(src_ + "big.mp3", big);
    const QStringList args = {"copy-to", stick_, src_ + "big.mp3", "--numbers"};
    testsupport::WriteCounts clean;
    // A clean run of the tool as its own process records its write counts, and failurePoints
    // derives the faults to inject from them.
    auto r = testsupport::runWithFault(testsupport::toolPath(), args, {}, &clean);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The clean copy is removed so each fault trial starts with an empty medium.
    ASSERT_TRUE(QFile::remove(stick_ + "01 - big.mp3"));
    int failures = 0;
    for (const testsupport::Fault& f : testsupport::failurePoints(clean)) {
        SCOPED_TRACE(f.describe().toStdString());
        r = testsupport::runWithFault(testsupport::toolPath(), args, f);
        const QString target = stick_ + "01 - big.mp3";
        // Under any fault, including a kill, a file under the title's name must be the complete
        // data.
        if (QFile::exists(target)) {
            EXPECT_EQ(testsupport::readFile(target), big);
        }
        const bool killed =
            f.kind == testsupport::Fault::KillAt || f.kind == testsupport::Fault::KillAfterBytes;
        // Only injected failures, not kills, must end with exit code 1, no target, an "error" line
        // in the output and no stray files.
        if (!killed) {
            ++failures;
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_TRUE(r.out.contains("\"error\"")) << r.out.toStdString();
            EXPECT_TRUE(testsupport::strayFiles(stick_, {}).isEmpty())
                << testsupport::strayFiles(stick_, {}).join(", ").toStdString();
        }
        // A killed copy may leave its hidden part; the stick is emptied for the next trial.
        for (const QString& n : QDir(stick_).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(stick_ + n);
    }
    // At least four non-kill faults must have run, so an empty or kill-only fault list cannot pass
    // unnoticed.
    EXPECT_GE(failures, 4);
}

} // namespace
