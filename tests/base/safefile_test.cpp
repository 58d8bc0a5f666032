// The one safe write path: what it keeps of the file it replaces, what it refuses, what it
// writes directly, and that a failed write or sync leaves the old file byte for byte.
#include "base/FileOps.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SafeFile.h"
#include "base/Texts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Hooks of the fault library. faultshim_reset clears its state, and faultshim_counts fills four
// counters, of which bytesWrittenBy reads only the first.
extern "C" void faultshim_reset(void);
extern "C" void faultshim_counts(long long* out4);

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Arms the fault library linked into this test for one scope.
class ArmedFault {
public:
    // Both variables are set before faultshim_reset and removed before the next one, so the fault
    // is armed only between construction and destruction.
    ArmedFault(const char* variable, qint64 n, bool io) : variable_(variable) {
        qputenv(variable_, QByteArray::number(n));
        qputenv("VASKELO_FAULT_ERRNO", io ? "EIO" : "ENOSPC");
        faultshim_reset();
    }
    ~ArmedFault() {
        qunsetenv(variable_);
        qunsetenv("VASKELO_FAULT_ERRNO");
        faultshim_reset();
    }

private:
    const char* variable_;
};

// One place to inject a fault: the variable to set, its count, and whether the error is EIO (true)
// or ENOSPC (false).
struct FaultPoint {
    const char* variable;
    qint64 n;
    bool io;
};

// Bytes a clean run of f writes to regular files.
template <typename F> qint64 bytesWrittenBy(F f) {
    // The counters are cleared first so that only the writes made by f are counted.
    faultshim_reset();
    f();
    long long c[4];
    faultshim_counts(c);
    return c[0];
}

// For a 100-byte write, this gives faults after 0, 1, 50 and 99 bytes, plus a failing fsync and a
// failing close. Each comes once as disk full and once as an input/output error, twelve points in
// all.
QList<FaultPoint> pointsFor(qint64 bytes) {
    QList<FaultPoint> points;
    for (const bool io : {false, true}) {
        for (const qint64 at : {qint64(0), qint64(1), bytes / 2, bytes - 1})
            points.append({"VASKELO_FAULT_AFTER_BYTES", at, io});
        points.append({"VASKELO_FAULT_FSYNC", 1, io});
        points.append({"VASKELO_FAULT_CLOSE", 1, io});
    }
    return points;
}

// Hidden and system entries are included, so a leftover temporary file whose name starts with a
// dot is noticed.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The full st_mode from lstat, so a link reports as a link. st starts zeroed, so a failed lstat
// gives 0.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode;
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // English causes for the error checks; TearDown sets the language back to 1.
        Language = 2;
    }
    void TearDown() override { Language = 1; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(SafeFileTest, SettingsWriteThatFailsAnywhereLeavesTheOldFile) {
    testsupport::ScratchHome home;
    const QString ini = home.path() + QStringLiteral("vaskelo.ini");
    ASSERT_TRUE(setIniInt(QStringLiteral("settings"), QStringLiteral("volume"), 40));
    const QByteArray old = readFile(ini);
    const QStringList before = entries(home.path());
    // A clean run that changes 40 to 41 measures how many bytes a settings write puts on disk. The
    // value is then set back to 40 and must match the saved bytes, so every faulted run starts
    // from the same old file.
    const qint64 bytes =
        bytesWrittenBy([] { setIniInt(QStringLiteral("settings"), QStringLiteral("volume"), 41); });
    ASSERT_TRUE(setIniInt(QStringLiteral("settings"), QStringLiteral("volume"), 40));
    ASSERT_EQ(readFile(ini), old);
    // With at least three bytes, the last fault point, bytes - 1, lies beyond the first two
    // points, 0 and 1.
    ASSERT_GT(bytes, 2);
    for (const FaultPoint& p : pointsFor(bytes)) {
        SCOPED_TRACE(QStringLiteral("%1=%2 %3").arg(p.variable).arg(p.n).arg(p.io).toStdString());
        {
            ArmedFault fault(p.variable, p.n, p.io);
            EXPECT_FALSE(setIniInt(QStringLiteral("settings"), QStringLiteral("volume"), 99));
        }
        EXPECT_EQ(readFile(ini), old);
        // A failed write may leave no temporary file in the folder.
        EXPECT_EQ(entries(home.path()), before);
    }
    // Once the faults are gone, the same write succeeds and the value reads back.
    EXPECT_TRUE(setIniInt(QStringLiteral("settings"), QStringLiteral("volume"), 99));
    EXPECT_EQ(iniInt(QStringLiteral("settings"), QStringLiteral("volume"), 0), 99);
}

TEST_F(SafeFileTest, FailuresNameTheirCauseInTheCurrentLanguage) {
    const QString f = path(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFile(f, "old"));
    struct Case {
        bool io;
        int language;
        const char* cause;
    };
    // Language 1 gives the German cause. Every message must name the file and show no numeric
    // code.
    for (const Case& c : {Case{false, 2, "disk full"}, Case{true, 2, "input/output error"},
                          Case{false, 1, "Datenträger voll"}}) {
        Language = c.language;
        QString error;
        {
            ArmedFault fault("VASKELO_FAULT_AFTER_BYTES", 1, c.io);
            EXPECT_FALSE(safeWriteFile(f, QByteArray(5000, 'x'), &error));
        }
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.cause))) << error.toStdString();
        EXPECT_TRUE(error.contains(f)) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("code"))) << error.toStdString();
        EXPECT_EQ(readFile(f), "old");
    }
}

TEST_F(SafeFileTest, BackupCopiesUnderAFullDiskLeaveTheOldBackup) {
    const QString src = path(QStringLiteral("vaskelo.db"));
    const QString backup = path(QStringLiteral("backup.db"));
    // 3 << 20 is 3 MiB. The faults come after 0 bytes, after 1 MiB, and one byte before the end.
    ASSERT_TRUE(writeFile(src, QByteArray(3 << 20, 'n')));
    ASSERT_TRUE(writeFile(backup, "old backup"));
    for (const qint64 at : {qint64(0), qint64(1 << 20), qint64((3 << 20) - 1)}) {
        ArmedFault fault("VASKELO_FAULT_AFTER_BYTES", at, false);
        EXPECT_FALSE(CopyFileEx(src, backup, false));
    }
    EXPECT_EQ(readFile(backup), "old backup");
    // Two entries means only the source and the old backup remain, with no partial copy.
    EXPECT_EQ(entries(dir_.path()).size(), 2);
    EXPECT_TRUE(CopyFileEx(src, backup, false));
    EXPECT_EQ(readFile(backup), readFile(src));
}

TEST_F(SafeFileTest, KeepsPermissionBitsAndOwner) {
    const QString f = path(QStringLiteral("kept.vsk"));
    ASSERT_TRUE(writeFile(f, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0640), 0);
    // Only root can give the file another owner, so the owner checks run only as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(safeWriteFile(f, "new", nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(readFile(f), "new");
}

TEST_F(SafeFileTest, NewFileGetsTheUsualMode) {
    // The expected 0644 is 0666 with the 022 umask bits removed.
    const mode_t old = ::umask(022);
    const QString f = path(QStringLiteral("new.ini"));
    EXPECT_TRUE(safeWriteFile(f, "x", nullptr));
    ::umask(old);
    EXPECT_EQ(modeOf(f) & 07777, 0644u);
}

TEST_F(SafeFileTest, ReadOnlyFileAndFolderTargetAreRefusedUnchanged) {
    const QString f = path(QStringLiteral("locked.mp3"));
    ASSERT_TRUE(writeFile(f, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
    QString error;
    EXPECT_FALSE(safeWriteFile(f, "new", &error));
    // The file keeps both its content and its 0444 mode, even though the folder itself is
    // writable.
    EXPECT_TRUE(error.contains(QStringLiteral("file is read-only"))) << error.toStdString();
    EXPECT_EQ(readFile(f), "old");
    EXPECT_EQ(modeOf(f) & 07777, 0444u);

    const QString folder = path(QStringLiteral("folder.vsk"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(safeWriteFile(folder, "new", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is a folder"))) << error.toStdString();
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    // Two entries: the locked file and the folder, with no temporary file left.
    EXPECT_EQ(entries(dir_.path()).size(), 2);
}

TEST_F(SafeFileTest, DevicesAndPipesAreWrittenNotReplaced) {
    // Special files are written in place. /dev/null stays a character device, and a FIFO passes
    // the bytes to a reader instead of being swapped for a regular file.
    ASSERT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/null"))));
    EXPECT_TRUE(safeWriteFile(QStringLiteral("/dev/null"), "discarded", nullptr));
    EXPECT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/null"))));

    const QString fifo = path(QStringLiteral("out.raw"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO for writing blocks until a reader has it open, so the reader thread must
    // exist before the write, or the write would never return.
    std::thread reader([&] {
        QFile r(fifo);
        if (r.open(QIODevice::ReadOnly))
            received = r.readAll();
    });
    EXPECT_TRUE(safeWriteFile(fifo, "through the pipe", nullptr));
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    // No temporary file appears next to the FIFO.
    EXPECT_EQ(entries(dir_.path()), QStringList{QStringLiteral("out.raw")});
}

TEST_F(SafeFileTest, LinkStaysALinkAndItsFileGetsTheContent) {
    const QString real = path(QStringLiteral("real.vsk"));
    const QString link = path(QStringLiteral("link.vsk"));
    ASSERT_TRUE(writeFile(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_TRUE(safeWriteFile(link, "new", nullptr));
    // The link itself remains, and the file it points to receives the new bytes.
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_EQ(readFile(real), "new");
}

TEST_F(SafeFileTest, AbandonedWriteLeavesNothingBehind) {
    const QString f = path(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFile(f, "old"));
    {
        // The SafeFile is destroyed after a partial write, with no further call on it. The old
        // content must remain, with no temporary file.
        SafeFile out(f);
        ASSERT_TRUE(out.open());
        EXPECT_EQ(out.write("partial"), 7);
    }
    QString error;
    // A writer callback that returns false makes safeReplaceFile fail with a "cannot be read"
    // error and leave the file as it was.
    EXPECT_FALSE(safeReplaceFile(
        f, [](QIODevice& out) { return out.write("x") == 1 && false; }, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    EXPECT_EQ(readFile(f), "old");
    EXPECT_EQ(entries(dir_.path()), QStringList{QStringLiteral("a.txt")});
}

TEST_F(SafeFileTest, LongestNamesAreReplacedToo) {
    // 255 is the usual limit for one name. Success shows that the temporary name used for this
    // file still fits within that limit.
    const QString f = path(QString(255, QLatin1Char('n')));
    ASSERT_TRUE(writeFile(f, "old"));
    QString error;
    EXPECT_TRUE(safeWriteFile(f, "new", &error)) << error.toStdString();
    EXPECT_EQ(readFile(f), "new");
}

TEST_F(SafeFileTest, NextWriteRemovesWhatAKilledOneLeftButNotALiveOne) {
    const QString f = path(QStringLiteral("a.txt"));
    // Leftover temporary files are named with a dot, the file name, eight characters and .tmp. The
    // one for a.txt that no one holds is removed, the locked one is kept, and the one for b.txt is
    // not touched.
    const QString killed = path(QStringLiteral(".a.txt.abcdefgh.tmp"));
    const QString live = path(QStringLiteral(".a.txt.livewrit.tmp"));
    const QString other = path(QStringLiteral(".b.txt.abcdefgh.tmp"));
    for (const QString& p : {f, killed, live, other})
        ASSERT_TRUE(writeFile(p, "x"));
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    // LOCK_NB makes flock fail at once instead of waiting. The held lock stands for a writer that
    // is still running.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(safeWriteFile(f, "new", nullptr));
    ::close(held);
    EXPECT_EQ(entries(dir_.path()),
              (QStringList{QStringLiteral(".a.txt.livewrit.tmp"),
                           QStringLiteral(".b.txt.abcdefgh.tmp"), QStringLiteral("a.txt")}));
}
