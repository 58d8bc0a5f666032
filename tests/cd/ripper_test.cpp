// The ripping run in process: the four attempts to open a track, cancel after the current
// track, a failing encoder that keeps the read audio, and the names, lengths and command
// lines of a rip.
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "cd/CdFixtures.h"
#include "cd/Ripper.h"
#include "support/BatchSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace cd;

namespace {

class RipperTest : public ::testing::Test {
protected:
    // Every test starts from the three-track image, with its TOC already read from the cue and
    // known to hold a disc.
    void SetUp() override {
        testsupport::coreApp();
        ASSERT_TRUE(home_.ok());
        disc_ = cdtest::threeTracks(home_.path());
        toc_ = readToc(disc_.cue);
        ASSERT_TRUE(toc_.hasDisc);
    }
    // Encoder programs of our own in the scratch program folder.
    void encoder(const QString& name, const QByteArray& script) {
        // The script goes to AppPath + "bin", where the ripper looks for encoders (a missing one
        // is named as "bin/flac"), and gets owner-only execute permission so it can run.
        QDir().mkpath(AppPath + "bin");
        testsupport::writeFile(AppPath + "bin/" + name, script);
        QFile::setPermissions(AppPath + "bin/" + name,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    testsupport::ScratchHome home_;
    cdtest::CdImage disc_;
    CdToc toc_;
};

// Deleting the cue after the TOC was read acts like a disc taken out. The waiter records each wait
// instead of sleeping, so the four 1000 ms pauses show up without the test lasting four seconds.
TEST_F(RipperTest, AVanishedDiscIsTriedFourTimesASecondApart) {
    // Asks for track 2 only, which is then the single unreadable track reported.
    RipRequest req = ripRequestFor(toc_, {}, AudioFormat::Wav, {2});
    req.baseFolder = home_.path() + "out";
    ASSERT_TRUE(QFile::remove(disc_.cue));
    Ripper ripper;
    QList<int> waits;
    ripper.setWaiter([&](int ms) { waits << ms; });
    QList<RipResult> results;
    ripper.run(req, [&](const RipResult& r) { results << r; });
    EXPECT_EQ(ripper.openAttempts(), 4);
    // There are four waits for four attempts, so a wait also follows the last attempt before the
    // error is given.
    EXPECT_EQ(waits, (QList<int>{1000, 1000, 1000, 1000})); // about four seconds before the message
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].error, txLines(Tx::CdCannotPlayTracks));
    EXPECT_EQ(ripper.unreadableTracks(), QList<int>{2});
    // The failed run must leave no file behind, hidden ones included.
    EXPECT_TRUE(QDir(ripper.folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RipperTest, AShortReadIsReportedByTrackAndTheOthersAreKept) {
    // The disc was listed whole; then its last track turns out short, as a scratched or
    // damaged disc reads: the tracks before it are complete, it is named as unreadable.
    QFile bin(disc_.bin);
    // The track files are laid out end to end in the bin, so its size minus track 3's raw size
    // gives the byte where track 3 starts. The resize keeps 30 sectors of 2352 bytes, 70560 bytes,
    // of it.
    const qint64 lastStart = bin.size() - QFileInfo(disc_.raw(3)).size();
    ASSERT_TRUE(bin.resize(lastStart + 2352 * 30));
    RipRequest req = ripRequestFor(toc_, {}, AudioFormat::Flac, {});
    req.baseFolder = home_.path() + "out";
    // Points the program folder at the build directory so FLAC encoding uses the encoder found
    // there.
    AppPath = testsupport::buildDir() + "/";
    Ripper ripper;
    ripper.setWaiter([](int) {});
    QList<RipResult> results;
    ripper.run(req, [&](const RipResult& r) { results << r; });
    ASSERT_EQ(results.size(), 3);
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(results[n - 1].ok) << results[n - 1].error.toStdString();
        // ffmpeg decodes each FLAC back to raw 16-bit samples, which must equal the disc's bytes
        // exactly.
        const auto pcm = testsupport::run(
            "ffmpeg", {"-v", "error", "-i", results[n - 1].file, "-f", "s16le", "-"});
        EXPECT_TRUE(pcm.out == testsupport::readFile(disc_.raw(n))) << n;
    }
    EXPECT_FALSE(results[2].ok);
    EXPECT_FALSE(results[2].error.isEmpty());
    EXPECT_EQ(ripper.unreadableTracks(), QList<int>{3});
}

// The progress callback cancels at 10 % of track 1. The run still finishes track 1, whose WAV
// after the 44-byte header equals the disc. It starts no other track, so the folder holds one
// file.
TEST_F(RipperTest, CancelEndsAfterTheCurrentTrack) {
    RipRequest req = ripRequestFor(toc_, {}, AudioFormat::Wav, {});
    req.baseFolder = home_.path() + "out";
    Ripper ripper;
    QList<RipResult> results;
    ripper.run(
        req, [&](const RipResult& r) { results << r; },
        [&](int track, int percent) {
            if (track == 1 && percent == 10)
                ripper.cancel();
        });
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(testsupport::readFile(results[0].file).mid(44), testsupport::readFile(disc_.raw(1)));
    EXPECT_EQ(QDir(ripper.folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(RipperTest, AFailingEncoderKeepsTheReadAudio) {
    // The script prints to stderr and exits with 3. The result must carry that stderr text, and
    // the audio already read stays as the track's .wav, the only file in the folder.
    encoder("flac", "#!/bin/sh\necho 'ERROR: disk on fire' >&2\nexit 3\n");
    RipRequest req = ripRequestFor(toc_, {}, AudioFormat::Flac, {3});
    req.baseFolder = home_.path() + "out";
    Ripper ripper;
    QList<RipResult> results;
    ripper.run(req, [&](const RipResult& r) { results << r; });
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].ok);
    EXPECT_TRUE(results[0].error.contains("disk on fire")) << results[0].error.toStdString();
    EXPECT_TRUE(results[0].file.endsWith("/03 - Track03.wav"));
    EXPECT_EQ(testsupport::readFile(results[0].file).mid(44), testsupport::readFile(disc_.raw(3)));
    EXPECT_EQ(QDir(ripper.folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"03 - Track03.wav"});

    // A missing encoder stops the run before anything is read.
    QFile::remove(AppPath + "bin/flac");
    // Same request, but the flac script is now gone: the run must report nothing and give a folder
    // error naming the missing path.
    results.clear();
    ripper.run(req, [&](const RipResult& r) { results << r; });
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(ripper.folderError().contains("bin/flac"));
}

TEST(RipNames, FoldersTitlesAndLengths) {
    // A fixed time makes the fallback name predictable. Empty, blank and ".." albums all fall back
    // to it. Dots are dropped, a colon becomes a comma and a question mark goes, while a double
    // space is kept.
    const QDateTime at(QDate(2026, 12, 9), QTime(15, 30, 0));
    const struct {
        const char* album;
        const char* folder;
    } folders[] = {{"", "meine-aufnahme-2026_12_09_15_30_00"},
                   {"   ", "meine-aufnahme-2026_12_09_15_30_00"},
                   {"Some Band  Some Album", "Some Band  Some Album"},
                   {"Dr. No: Live?", "Dr No, Live"},
                   {"..", "meine-aufnahme-2026_12_09_15_30_00"}};
    for (const auto& f : folders)
        EXPECT_EQ(albumFolderName(QString::fromUtf8(f.album), at), QString::fromUtf8(f.folder))
            << f.album;

    // "TrackNN - " becomes "NN - ", and '!' and '?' are dropped. '/' turns into '_' and '\' into
    // '-'. Outer spaces are trimmed and non-ASCII letters kept.
    const struct {
        const char* label;
        const char* title;
    } titles[] = {{"Track01 - Hey! What?", "01 - Hey What"},
                  {"Track02 - a/b\\c", "02 - a_b-c"},
                  {"  Track03 - Ölmühle  ", "03 - Ölmühle"}};
    for (const auto& t : titles)
        EXPECT_EQ(fileTitleOf(QString::fromUtf8(t.label)), QString::fromUtf8(t.title)) << t.label;
    // A 300-character title is cut so the whole file title is 100 characters.
    EXPECT_EQ(fileTitleOf("Track04 - " + QString(300, 'x')).size(), 100);

    // lengthText takes bytes at 176400 per second: 32634000 is 185 s, shown as 3:05. 176399 is one
    // byte short of a second, so it shows 0:00. 3600 s gives 60:00, with minutes not rolling over
    // into hours.
    EXPECT_EQ(lengthText(32634000), "3:05");
    EXPECT_EQ(lengthText(176399), "0:00");
    EXPECT_EQ(lengthText(qint64(176400) * 3600), "60:00");
}

// Each argument is its own list element, so the quotes and "$HOME" in the title reach lame as
// written. The empty genre adds no option, and --tt gets the title without its "03 - " prefix.
TEST(RipNames, EncoderCommandLinesAreArgumentLists) {
    testsupport::ScratchHome home;
    RipRequest req;
    req.album = "Band  Album";
    req.year = "1999";
    req.genre = "";
    RipItem item;
    item.track = 3;
    item.fileTitle = "03 - Evening \"Song\" $HOME";
    req.format = AudioFormat::Mp3;
    EXPECT_EQ(ripEncoderArguments(req, item, "/a/w.wav", "/a/o.mp3"),
              (QStringList{"-m",        "s",
                           "--vbr-new", "-V",
                           "0",         "-b",
                           "220",       "-B",
                           "260",       "--id3v2-only",
                           "--ty",      "1999",
                           "--tl",      "Band  Album",
                           "--tt",      "Evening \"Song\" $HOME",
                           "--scale",   "1",
                           "-S",        "--quiet",
                           "/a/w.wav",  "/a/o.mp3"}));
    req.format = AudioFormat::Flac;
    EXPECT_EQ(ripEncoderArguments(req, item, "/a/w.wav", "/a/o.flac"),
              (QStringList{"-4", "-b", "4608", "/a/w.wav", "-o", "/a/o.flac"}));
    req.format = AudioFormat::Ogg;
    EXPECT_EQ(ripEncoderArguments(req, item, "/a/w.wav", "/a/o.ogg"),
              (QStringList{"--resample", "48000", "/a/w.wav", "-q", "5", "-o", "/a/o.ogg"}));
    // These settings go to the scratch home's ini. Ogg VBR off replaces "-q 5" with "-b 400", and
    // FLAC compression 8 replaces "-4" with "-8".
    ASSERT_TRUE(setIniInt(SettingsKeys::kSettings, SettingsKeys::kVbrOggEnabled, 0));
    ASSERT_TRUE(setIniInt(SettingsKeys::kSettings, SettingsKeys::kFlacCompression, 8));
    EXPECT_EQ(ripEncoderArguments(req, item, "/a/w.wav", "/a/o.ogg"),
              (QStringList{"--resample", "48000", "/a/w.wav", "-b", "400", "-o", "/a/o.ogg"}));
    req.format = AudioFormat::Flac;
    EXPECT_EQ(ripEncoderArguments(req, item, "/a/w.wav", "/a/o.flac").first(), "-8");
}

} // namespace
