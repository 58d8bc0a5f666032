// vaskelo-tool settings workdir: the dialog's work-directory rule without a window, through
// the suite's full-disk and kill trials. After every failure each folder key holds its old or
// its new value, the settings file is whole, and no temporary file stays behind.
#include "base/IniFile.h"
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testsupport::Fault;
using testsupport::runWithFault;
using testsupport::WriteCounts;

// These are the four folder keys in the order the test expects them written; the old-then-new
// order check below relies on this order.
const QStringList kKeys = {"workdirectory", "convertdirectory", "playlistpath", "recorddirectory"};

// Reads one key of the directories section through the tool's own "settings get" and returns its
// trimmed output. The exit code is not checked, so a failing get shows up as a wrong value.
QString get(const QString& key) {
    const auto r = testsupport::run(testsupport::toolPath(),
                                    {"settings", "get", key, "--section", "directories"});
    return QString::fromUtf8(r.out).trimmed();
}

// A clean run is counted first, then the run is repeated once for each write fault and for each
// kill point those counts give.
TEST(ToolWorkdir, EveryFailurePointLeavesOldOrNewKeysAndNoStrays) {
    testsupport::ScratchHome home;
    const QString data = home.path();
    const QString oldWork = data + "old";
    const QString newWork = data + "new";
    const QString ini = data + "vaskelo.ini";
    // When a WriteCounts pointer is passed, runWithFault fills it with the counts of that run.
    const auto run = [](const QString& work, const Fault& f, WriteCounts* c = nullptr) {
        return runWithFault(testsupport::toolPath(), {"settings", "workdir", work}, f, c);
    };
    // This first run stores the old work directory; the resulting file is the baseline that is
    // written back before each faulted run.
    ASSERT_EQ(run(oldWork, Fault{}).exitCode, 0);
    const QByteArray oldIni = testsupport::readFile(ini);
    QStringList oldValues, newValues;
    for (const QString& k : kKeys)
        oldValues << get(k);
    WriteCounts counts;
    // The clean run gives both the expected new values and the operation counts that the fault
    // list is built from.
    const auto clean = run(newWork, Fault{}, &counts);
    ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    for (const QString& k : kKeys)
        newValues << get(k);
    EXPECT_EQ(newValues, QStringList({newWork, newWork + "/Converted-Audiofiles",
                                      newWork + "/playlists", newWork + "/Records"}));
    for (const char* sub : {"Converted-Audiofiles", "playlists", "Records"})
        EXPECT_TRUE(QFileInfo(newWork + "/" + sub).isDir()) << sub;

    // The write faults come from failurePoints, and one KillAt fault is added for every counted
    // operation, from 1 up to counts.ops.
    QList<Fault> points = testsupport::failurePoints(counts);
    for (qint64 k = 1; k <= counts.ops; ++k)
        points.append({Fault::KillAt, k});
    for (const Fault& f : points) {
        SCOPED_TRACE(f.describe().toStdString());
        // Every faulted run starts again from the old file, so that no run sees another run's
        // partial result.
        ASSERT_TRUE(testsupport::writeFile(ini, oldIni));
        const auto r = run(newWork, f);
        // A killed run is expected to report exit code -1, and any other failure exit code 1.
        const bool killed = f.kind == Fault::KillAt || f.kind == Fault::KillAfterBytes;
        if (killed)
            EXPECT_EQ(r.exitCode, -1);
        else
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        // Keys are written one by one in order: some first ones new, the rest old.
        bool stillNew = true;
        // Once a key reads old, every later key must read old as well. For example new, new, old,
        // old passes, while new, old, new fails.
        for (int i = 0; i < kKeys.size(); ++i) {
            // The value is read straight from the file. A missing key becomes an empty string,
            // which then fails the old-or-new check.
            const QString v = readIniValue(data, "directories", kKeys[i]).value_or(QString());
            EXPECT_TRUE(v == oldValues[i] || v == newValues[i]) << v.toStdString();
            if (v != newValues[i])
                stillNew = false;
            else
                EXPECT_TRUE(stillNew) << kKeys[i].toStdString() << " new after an old key";
        }
        // Stray files are only checked after failures that were not kills; the leftovers of killed
        // runs are checked after the final clean run.
        if (!killed)
            EXPECT_EQ(testsupport::strayFiles(data, {"vaskelo.ini"}), QStringList());
    }
    // A clean run afterwards gives the new keys and clears what the kills left.
    ASSERT_TRUE(testsupport::writeFile(ini, oldIni));
    ASSERT_EQ(run(newWork, Fault{}).exitCode, 0);
    for (int i = 0; i < kKeys.size(); ++i)
        EXPECT_EQ(get(kKeys[i]), newValues[i]);
    EXPECT_EQ(testsupport::strayFiles(data, {"vaskelo.ini"}), QStringList());
}

// A file named Converted-Audiofiles stands where the tool must make a folder, so the tool has to
// refuse this work directory.
TEST(ToolWorkdir, RefusedFolderNamesItAndWritesNothing) {
    testsupport::ScratchHome home;
    const QString work = home.path() + "w";
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(testsupport::writeFile(work + "/Converted-Audiofiles", "file"));
    const QByteArray before = testsupport::readFile(home.path() + "vaskelo.ini");
    const auto r = testsupport::run(testsupport::toolPath(), {"settings", "workdir", work});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(work + "/Converted-Audiofiles"))
        << r.err.toStdString();
    EXPECT_EQ(testsupport::readFile(home.path() + "vaskelo.ini"), before);
    // Without a folder argument the tool exits with 2, which keeps a usage error apart from the
    // refused folder's exit code 1.
    EXPECT_EQ(testsupport::run(testsupport::toolPath(), {"settings", "workdir"}).exitCode, 2);
}

} // namespace
