// The batch options as the batches read them: what a stored value (hand-edited or written by
// the settings dialog) gives the conversion's titles-at-once and the normaliser's mode and
// target; the tool command that stores them, through full disks and kills; and a stored
// loudness mode that a normalisation run without options really follows.
#include "base/BatchSettings.h"
#include "base/Directories.h"
#include "base/FileErrors.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"
#include "conversion/Normalizer.h"
#include "support/BatchSupport.h"
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <utility>

namespace {

using namespace batchsettings;
using testsupport::run;

// Fixture: each test gets its own scratch home, reads its directories from it and clears the
// settings read-only flag, so each test starts from a settings file of its own.
class BatchSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        readDirectories(home_.path());
        setSettingsReadOnly(false);
        // Built after readDirectories so that it names the settings file under this test's scratch
        // home; the tests compare its bytes and rewrite it directly.
        ini_ = iniPath + inifile;
    }
    // With a value, writes key=value into the settings section; with nullptr, replaces the whole
    // file with just volume=40, so the key is absent and an unrelated key is present for the check
    // that the tool keeps other keys.
    void store(const QString& key, const char* value) {
        if (value)
            ASSERT_TRUE(writeIniValue(iniPath, SettingsKeys::kSettings, key, value, nullptr));
        else
            ASSERT_TRUE(testsupport::writeFile(ini_, "[settings]\nvolume=40\n"));
    }
    // Runs the command-line tool as a separate process with "settings batch" before the given
    // options, so it sees the settings only through the file.
    testsupport::RunResult tool(const QStringList& args) {
        return run(testsupport::toolPath(), QStringList{"settings", "batch"} + args);
    }
    testsupport::ScratchHome home_;
    QString ini_;
};

TEST_F(BatchSettingsTest, StoredValuesAsTheBatchesReadThem) {
    // The expected default is the machine's ideal thread count held to 1..64, e.g. 128 threads
    // give 64.
    const int cores = std::clamp(QThread::idealThreadCount(), 1, 64);
    EXPECT_EQ(defaultParallelJobs(), cores);
    struct Case {
        const char* stored; // nullptr: no key
        int jobs;
    };
    // Numbers are held to 1..64 (65 and 9999 give 64, 0 and -3 give 1); a missing key, an empty
    // value or text that is not a number gives the default instead.
    const Case jobs[] = {{nullptr, cores}, {"1", 1}, {"4", 4},  {"64", 64},      {"65", 64},
                         {"9999", 64},     {"0", 1}, {"-3", 1}, {"vier", cores}, {"", cores}};
    for (const Case& c : jobs) {
        SCOPED_TRACE(c.stored ? c.stored : "<none>");
        store(SettingsKeys::kParallelJobs, c.stored);
        EXPECT_EQ(readParallelJobs(), c.jobs);
        // readParallelJobs is the stored value as read; parallelJobs is what the batches call, and
        // both must agree for every stored text.
        EXPECT_EQ(parallelJobs(), c.jobs) << "what conversion and normalisation use";
    }
    struct Mode {
        const char* stored;
        NormalizeSettings::Mode mode;
    };
    // Only the stored text "1" selects R128; a missing key, "0", the unknown number "2" and the
    // word "r128" all give Peak, so the file holds the mode as a number, not a name.
    const Mode modes[] = {{nullptr, NormalizeSettings::Peak},
                          {"0", NormalizeSettings::Peak},
                          {"1", NormalizeSettings::R128},
                          {"2", NormalizeSettings::Peak},
                          {"r128", NormalizeSettings::Peak}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.stored ? m.stored : "<none>");
        store(SettingsKeys::kNormalizeMode, m.stored);
        EXPECT_EQ(NormalizeSettings::read(48000).mode, m.mode);
    }
    struct Target {
        const char* stored;
        double lufs;
    };
    // Targets from -70 to 0 inclusive are taken, with blanks around the number ignored (" -14.5 "
    // gives -14.5); anything below -70, above 0, with a decimal comma, not finite or not a number
    // gives the default of -16.
    const Target targets[] = {{nullptr, -16}, {"-23", -23},   {" -14.5 ", -14.5}, {"-70", -70},
                              {"0", 0},       {"-70.1", -16}, {"3", -16},         {"-14,5", -16},
                              {"nan", -16},   {"-inf", -16},  {"laut", -16}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.stored ? t.stored : "<none>");
        store(SettingsKeys::kLoudnessTarget, t.stored);
        EXPECT_DOUBLE_EQ(readLoudnessTarget(), t.lufs);
        // NormalizeSettings must take the same target as readLoudnessTarget, so the normaliser
        // cannot drift from the value the settings show.
        EXPECT_DOUBLE_EQ(NormalizeSettings::read(48000).targetLufs, t.lufs);
    }
}

TEST_F(BatchSettingsTest, WrittenValuesComeBackInThisAndAnotherProcess) {
    struct Case {
        int jobs;
        NormalizeMode mode;
        double lufs;
        const char* storedLufs;
    };
    // The last case is out of range on both counts: 200 jobs read back as 64 and a target of 5 is
    // stored as 0.
    const Case cases[] = {{1, NormalizeMode::Peak, -16, "-16"},
                          {7, NormalizeMode::R128, -23.5, "-23.5"},
                          {64, NormalizeMode::R128, -70, "-70"},
                          {200, NormalizeMode::Peak, 5, "0"}}; // out of range: the nearest
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobs);
        QString error;
        ASSERT_TRUE(writeParallelJobs(c.jobs, &error)) << error.toStdString();
        ASSERT_TRUE(writeNormalizeMode(c.mode, &error)) << error.toStdString();
        ASSERT_TRUE(writeLoudnessTarget(c.lufs, &error)) << error.toStdString();
        // The raw text in the file is checked, so the clamping happens when writing: 5 is on disk
        // as "0", not only turned into 0 when read.
        EXPECT_EQ(readIniValue(iniPath, "settings", "loudnessTarget").value_or(""), c.storedLufs);
        const int jobs = std::min(c.jobs, 64);
        EXPECT_EQ(parallelJobs(), jobs);
        const NormalizeSettings s = NormalizeSettings::read(48000);
        EXPECT_EQ(s.mode == NormalizeSettings::R128, c.mode == NormalizeMode::R128);
        // The target read back is the stored text as a number, e.g. "-23.5" gives -23.5.
        EXPECT_DOUBLE_EQ(s.targetLufs, QString(c.storedLufs).toDouble());
        // Without options the tool only reports; being another process, it sees the values only
        // through the file just written, and it must print exactly one JSON line.
        const auto r = tool({});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto lines = testsupport::jsonLines(r.out);
        ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
        EXPECT_EQ(lines[0]["jobs"].toInt(), jobs);
        // The JSON spells the mode in lower case whichever enum value was written.
        EXPECT_EQ(lines[0]["mode"].toString(), c.mode == NormalizeMode::R128 ? "r128" : "peak");
        EXPECT_DOUBLE_EQ(lines[0]["target_lufs"].toDouble(), s.targetLufs);
    }
}

TEST_F(BatchSettingsTest, ToolStoresGoodValuesAndRefusesBadOnesWhole) {
    // Leaves only volume=40 in the file; its bytes are the baseline every refused call must leave
    // untouched.
    store(SettingsKeys::kParallelJobs, nullptr);
    const QByteArray before = testsupport::readFile(ini_);
    // Each call has one bad part: jobs outside 1..64 or not a number, an unknown mode, a target
    // outside -70..0 or not a number, a bad target after a good --jobs, or a stray argument.
    // Unlike the write functions, the tool refuses out-of-range values instead of clamping them.
    const QStringList bad[] = {{"--jobs", "0"},     {"--jobs", "65"},
                               {"--jobs", "drei"},  {"--mode", "rms"},
                               {"--target", "1"},   {"--target", "-71"},
                               {"--target", "nan"}, {"--jobs", "2", "--target", "x"},
                               {"surplus"}};
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(tool(args).exitCode, 2);
        // Byte equality also covers the combined call, so the good --jobs 2 is not stored when
        // --target x is refused.
        EXPECT_EQ(testsupport::readFile(ini_), before) << "nothing stored";
    }
    // The mode is accepted as "R128" and reported as "r128", so the tool reads it regardless of
    // case.
    const auto r = tool({"--jobs", "3", "--mode", "R128", "--target", "-20.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The reply is exactly one compact JSON object and a newline, with its keys in this order.
    EXPECT_EQ(r.out, "{\"jobs\":3,\"mode\":\"r128\",\"target_lufs\":-20.5}\n");
    EXPECT_EQ(readParallelJobs(), 3);
    EXPECT_EQ(readNormalizeMode(), NormalizeMode::R128);
    EXPECT_DOUBLE_EQ(readLoudnessTarget(), -20.5);
    EXPECT_TRUE(testsupport::readFile(ini_).contains("volume=40\n")) << "other keys kept";
}

// Each value is stored whole or not at all: after a full disk or a kill at any step the file
// is one of the states between the old one and the new one, and nothing else lies beside it.
TEST_F(BatchSettingsTest, EveryFailurePointLeavesAWholeStateBehind) {
    using testsupport::Fault;
    // The starting file: an unrelated key and a jobs value that the first step changes.
    const QByteArray old = "[settings]\nvolume=40\nparallelJobs=2\n";
    const QStringList steps[] = {{"--jobs", "5"}, {"--mode", "r128"}, {"--target", "-19"}};
    // The states in order: old, then one option more each.
    QList<QByteArray> states = {old};
    // all gathers the options one step at a time; each prefix is run from the old file to get the
    // state after that many options, giving old, then jobs, then jobs and mode, then all three.
    QStringList all = {"settings", "batch"};
    for (const QStringList& s : steps) {
        all += s;
        ASSERT_TRUE(testsupport::writeFile(ini_, old));
        ASSERT_EQ(run(testsupport::toolPath(), all).exitCode, 0);
        states << testsupport::readFile(ini_);
    }
    ASSERT_TRUE(testsupport::writeFile(ini_, old));
    // A run with an empty Fault injects nothing but counts the write operations the full command
    // makes; those counts decide where faults are placed.
    testsupport::WriteCounts counts;
    ASSERT_EQ(testsupport::runWithFault(testsupport::toolPath(), all, Fault{}, &counts).exitCode,
              0);
    ASSERT_EQ(testsupport::readFile(ini_), states.last());
    // The files present after a clean run, hidden and system ones included; after a reported
    // failure the folder must hold nothing beyond these.
    const QStringList files =
        QDir(home_.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The fault points taken from the counts, plus a kill at each counted operation from the first
    // to the last, so every step of the write is cut off once.
    QList<Fault> points = testsupport::failurePoints(counts);
    for (qint64 k = 1; k <= counts.ops; ++k)
        points.append({Fault::KillAt, k});
    for (const Fault& f : points) {
        SCOPED_TRACE(f.describe().toStdString());
        ASSERT_TRUE(testsupport::writeFile(ini_, old));
        const auto r = testsupport::runWithFault(testsupport::toolPath(), all, f);
        // Whatever the fault, the file is byte-equal to one of the four states, never a mix of old
        // and new values or a cut-off file.
        EXPECT_TRUE(states.contains(testsupport::readFile(ini_)))
            << testsupport::readFile(ini_).toStdString();
        // A killed process gets no chance to print or clean up; its exit code comes back as -1 and
        // only the file's state is checked for it.
        const bool killed = f.kind == Fault::KillAt || f.kind == Fault::KillAfterBytes;
        if (killed) {
            EXPECT_EQ(r.exitCode, -1);
            continue;
        }
        // A full disk or an I/O error is reported with exit code 1 and the cause in the message.
        EXPECT_EQ(r.exitCode, 1);
        // The tool speaks English.
        const int language = std::exchange(Language, 2);
        // f.io picks the text for an I/O error, otherwise the one for a full disk; Language is set
        // back right after, so the rest of the test keeps its own language.
        const QString cause = fileErrorCause(f.io ? EIO : ENOSPC);
        Language = language;
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(cause)) << r.err.toStdString();
        // A reported failure must not leave a temporary or any other extra file in the home
        // folder.
        EXPECT_EQ(testsupport::strayFiles(home_.path(), files), QStringList());
    }
}

// The normalisation command without options follows the stored mode and target.
TEST_F(BatchSettingsTest, NormalizationFollowsTheStoredLoudnessTarget) {
    const QString src = home_.path() + "in.flac";
    // A three-second tone as the source; both runs normalise the same file.
    ASSERT_TRUE(testsupport::makeTone(src, 3.0));
    for (double target : {-23.0, -14.0}) {
        SCOPED_TRACE(target);
        // Each target is stored through the tool in R128 mode, as the settings command would store
        // it for a user.
        ASSERT_EQ(tool({"--mode", "r128", "--target", QString::number(target)}).exitCode, 0);
        // One output folder per target, e.g. -23 gives "out23", so the second run cannot overwrite
        // or reuse the first result.
        const QString to = home_.path() + QString("out%1").arg(-target);
        // No --mode or --target here: only the stored settings can bring the result to the target.
        const auto r = run(testsupport::toolPath(), {"normalize", src, "--to", to});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        // ffmpeg's ebur128 filter measures the result; its summary is printed on stderr, which
        // ExtractLoudness parses.
        const auto m = run("ffmpeg", {"-hide_banner", "-nostats", "-i", to + "/in.flac", "-af",
                                      "ebur128=peak=true", "-f", "null", "-"});
        LoudnessReading l;
        ASSERT_TRUE(ExtractLoudness(QString::fromUtf8(m.err), l)) << m.err.toStdString();
        // The integrated loudness must lie within 0.5 LU of the stored target.
        EXPECT_NEAR(l.integratedLufs, target, 0.5);
    }
}

} // namespace
