// OK of the settings dialog stores its keys in a fixed order; a write the disk refuses stops
// it with the cause, keeps what was stored before and leaves no stray file behind.
#include "base/Directories.h"
#include "base/FileErrors.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/TextCodec.h"
#include "settings/OkWrites.h"
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <cerrno>
#include <gtest/gtest.h>

// C-linkage hooks of the fault shim: reset clears its counters, and counts fills four of them, of
// which the test reads index 2 as the number of syncs made.
extern "C" void faultshim_reset(void);
extern "C" void faultshim_counts(long long* out4);

namespace {

using namespace SettingsKeys;

// Keys of the settings file in the order they stand in it, as "section/key=value".
QStringList entries(const QString& file) {
    // Lines before any [section] header get a bare "/" prefix, and lines without "=" are skipped.
    QStringList out;
    QString section;
    // The file is Windows-1252 where every character fits, as the program writes it.
    for (const QString& line : textcodec::decodeLegacy(testsupport::readFile(file)).split('\n')) {
        if (line.startsWith('['))
            section = line.mid(1, line.indexOf(']') - 1);
        else if (line.contains('='))
            out << section + '/' + line;
    }
    return out;
}

// Every field gets a value distinct from its neighbours, so a value stored under the wrong key
// shows up against kExpected.
settings::OkValues sample() {
    settings::OkValues v;
    v.musicDirectory = QStringLiteral("/music/Über");
    v.recordDirectory = QStringLiteral("/srv/audio/Records");
    // Emplacing the recording choices stands for an open recording tab; leaving the optional empty
    // stores only the two folders (see the test below).
    recording::RecordingChoices& r = v.recording.emplace();
    r.encoderIndex = 1;
    r.sampleRateIndex = 5;
    r.sampleRateText = QStringLiteral("44100");
    r.mp3Vbr = false;
    r.mp3BitrateIndex = 10;
    r.mp3BitrateText = QStringLiteral("192");
    r.mp3QualityIndex = 2;
    r.oggVbr = true;
    r.oggBitrateIndex = 14;
    r.oggBitrateText = QStringLiteral("400");
    r.oggQualityIndex = 7;
    r.stereoModeIndex = 2;
    r.recordVolume = 77;
    r.flacCompression = 8;
    r.inputDeviceIndex = 3;
    return v;
}

// The settings entries in the order the writer stores them. Both CBR_OGG and OGG-bitrate come from
// the same text "400".
const QStringList kExpected = {
    "directories/path=/music/Über",    "directories/RecordDirectory=/srv/audio/Records",
    "settings/i_encoderIndex=1",       "settings/samplesRate_Index=5",
    "settings/sampRate=44100",         "settings/i_vbr_MP3_Enabled=0",
    "settings/index_CBR_MP3=10",       "settings/MP3-bitrate=192",
    "settings/vbrQuality_MP3_Index=2", "settings/i_vbr_OGG_Enabled=1",
    "settings/index_CBR_OGG=14",       "settings/CBR_OGG=400",
    "settings/OGG-bitrate=400",        "settings/vbrQuality_OGG_Index=7",
    "settings/stereoMode_Index=2",     "settings/recordVolume=77",
    "settings/FlacCompression=8",      "settings/devindex=3",
};

class OkWritesTest : public ::testing::Test {
protected:
    // readDirectories points iniPath at the scratch home, and the file is removed so each test
    // starts from an empty settings file.
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        readDirectories(home_.path());
        file_ = iniPath + inifile;
        QFile::remove(file_);
    }
    testsupport::ScratchHome home_;
    QString file_;
};

TEST_F(OkWritesTest, KeysStoredInTheirOrderAndReadBack) {
    QString error;
    ASSERT_TRUE(settings::writeOkValues(sample(), &error)) << error.toStdString();
    // Into an empty file each key lands after the one written before it.
    QStringList got = entries(file_);
    QStringList settingsPart, directoriesPart, expSettings, expDirectories;
    for (const QString& e : got)
        (e.startsWith("settings/") ? settingsPart : directoriesPart) << e;
    for (const QString& e : kExpected)
        (e.startsWith("settings/") ? expSettings : expDirectories) << e;
    EXPECT_EQ(directoriesPart, expDirectories);
    EXPECT_EQ(settingsPart, expSettings);
    EXPECT_EQ(MusicDirectory, QStringLiteral("/music/Über"));
    // Read back through the program's own reader, a second time over existing keys.
    settings::OkValues again = sample();
    again.recording->recordVolume = 12;
    ASSERT_TRUE(settings::writeOkValues(again, &error));
    EXPECT_EQ(iniInt(kSettings, kRecordVolume, -1), 12);
    EXPECT_EQ(iniString(kDirectories, kMusicPath, {}), QStringLiteral("/music/Über"));
    // Same count as the first write, so no key was appended a second time.
    EXPECT_EQ(entries(file_).size(), kExpected.size()) << "no key twice";
}

TEST_F(OkWritesTest, ConstantOggBitrateIsTheEntryAsANumber) {
    // A trimmed whole number is taken as it stands; text that is not a number gives 400, as "",
    // "max" and "12kbit" show.
    const std::pair<const char*, int> cases[] = {{"400", 400}, {"32", 32},   {" 128 ", 128},
                                                 {"", 400},    {"max", 400}, {"12kbit", 400}};
    for (const auto& [entry, number] : cases)
        EXPECT_EQ(settings::oggCbrNumber(QString::fromUtf8(entry)), number) << entry;
}

TEST_F(OkWritesTest, WithoutARecordingTabOnlyTheFoldersAreStored) {
    settings::OkValues v = sample();
    v.recording.reset();
    QString error;
    ASSERT_TRUE(settings::writeOkValues(v, &error));
    EXPECT_EQ(entries(file_), kExpected.mid(0, 2));
}

TEST_F(OkWritesTest, WithoutAnInputSourceTheStoredOneStays) {
    setSettingsReadOnly(false);
    ASSERT_TRUE(setIniInt(kSettings, kInputDeviceIndex, 2));
    settings::OkValues v = sample();
    // -1 means no input source was offered, so the devindex of 2 stored before must be kept.
    v.recording->inputDeviceIndex = -1;
    QString error;
    ASSERT_TRUE(settings::writeOkValues(v, &error));
    EXPECT_EQ(iniInt(kSettings, kInputDeviceIndex, -5), 2);
}

// A clean run first counts the syncs of one full write; then each of them in turn is made to fail,
// once with ENOSPC and once with EIO.
TEST_F(OkWritesTest, ARefusedWriteStopsWithItsCauseAndKeepsTheEarlierOnes) {
    faultshim_reset();
    QString cleanError;
    ASSERT_TRUE(settings::writeOkValues(sample(), &cleanError));
    long long counts[4];
    faultshim_counts(counts);
    const int syncs = int(counts[2]);
    // At least one sync for each stored key.
    ASSERT_GE(syncs, kExpected.size());
    for (bool io : {false, true}) {
        for (int k = 1; k <= syncs; ++k) {
            SCOPED_TRACE(QStringLiteral("sync %1 fails, %2")
                             .arg(k)
                             .arg(io ? "EIO" : "ENOSPC")
                             .toStdString());
            // The file is removed before each run, so whatever it holds afterwards comes from this
            // run alone.
            QFile::remove(file_);
            // The shim reads these variables to choose which sync fails, counted from 1, and the
            // errno it reports.
            qputenv("VASKELO_FAULT_FSYNC", QByteArray::number(k));
            qputenv("VASKELO_FAULT_ERRNO", io ? "EIO" : "ENOSPC");
            faultshim_reset();
            QString error;
            const bool ok = settings::writeOkValues(sample(), &error);
            qunsetenv("VASKELO_FAULT_FSYNC");
            qunsetenv("VASKELO_FAULT_ERRNO");
            // Resetting after the variables are gone keeps this run's counts out of the next one.
            faultshim_reset();
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(fileErrorCause(io ? EIO : ENOSPC))) << error.toStdString();
            // Every write syncs the file and its folder; whichever sync failed, the file
            // holds whole entries only, and they are the first ones in order.
            QStringList got = entries(file_);
            EXPECT_LT(got.size(), kExpected.size());
            // The first got.size() expected entries, sorted together with the result because the
            // two sections need not interleave as kExpected lists them.
            QStringList firstOnes = kExpected.mid(0, got.size());
            firstOnes.sort();
            got.sort();
            EXPECT_EQ(got, firstOnes);
            // Only the settings file itself, "backup" and "home" may remain in the folder, so a
            // temporary file from the failed write must not be left behind.
            EXPECT_EQ(testsupport::strayFiles(iniPath, {inifile, "backup", "home"}), QStringList());
        }
    }
}

} // namespace
