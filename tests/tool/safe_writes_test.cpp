// Every writer of vaskelo-tool under a full disk, failing syncs and closes, and kills at every
// step: the file afterwards is the old one byte for byte or the new one, a failed run exits
// non-zero naming the cause, and a killed run's temporary file is gone after the next write.
#include "base/SafeFile.h"
#include "base/Texts.h"
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tool speaks English; its messages are compared in that language.
const struct ToolLanguage {
    // Runs during static initialisation, before any test, so the texts built by tx and
    // fileErrorCause come out in the language the tool's messages are compared in.
    ToolLanguage() { Language = 2; }
} toolLanguage;

} // namespace

namespace {

using testsupport::Fault;
using testsupport::fileSha256;
using testsupport::readFile;
using testsupport::runWithFault;
using testsupport::WriteCounts;
using testsupport::writeFile;

// One writer under trial; ext also names the file made for it, and an empty ext selects the
// playlist writer.
struct WriterCase {
    const char* name;
    const char* ext;       // empty for the playlist
    bool small;            // a change that fits the room the file already has
    QStringList codecArgs; // how ffmpeg makes the file
};

std::ostream& operator<<(std::ostream& os, const WriterCase& c) {
    return os << c.name;
}

// Files in the folder other than the target (as strayFiles filters them), i.e. temporaries a write
// left behind.
QStringList leftovers(const QString& folder, const QString& keep) {
    return testsupport::strayFiles(folder, {QFileInfo(keep).fileName()});
}

class WriteTrials : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const WriterCase& c = GetParam();
        // The playlist's old file is a three-entry list written by the tool itself; the trial
        // writes 3 entries (short) or 400 (long).
        if (QByteArray(c.ext).isEmpty()) {
            target_ = dir_.filePath(QStringLiteral("list.vsk"));
            QStringList old;
            for (int i = 0; i < 3; ++i)
                old << dir_.filePath(QStringLiteral("old %1.mp3").arg(i));
            ASSERT_EQ(
                testsupport::run(
                    testsupport::toolPath(),
                    QStringList{QStringLiteral("playlist"), QStringLiteral("write"), target_} + old)
                    .exitCode,
                0);
            args_ = {QStringLiteral("playlist"), QStringLiteral("write"), target_};
            for (int i = 0; i < (c.small ? 3 : 400); ++i)
                args_ << dir_.filePath(QStringLiteral("new title %1.mp3").arg(i));
            return;
        }
        target_ = dir_.filePath(QStringLiteral("t.") + QLatin1String(c.ext));
        // codecArgs choose the encoder where ffmpeg's default for the extension is not the one
        // wanted, e.g. libvorbis for .ogg.
        if (!testsupport::makeTone(target_, 1.0, 440, 44100, 2, c.codecArgs))
            GTEST_SKIP() << "ffmpeg cannot make a ." << c.ext << " file here";
        // One write of ours first, so the file has the room our writer leaves.
        const auto first = testsupport::run(
            testsupport::toolPath(), {QStringLiteral("tags"), QStringLiteral("write"), target_,
                                      QStringLiteral("--set"), QStringLiteral("title=Before")});
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        // A title of the same length fits every format's room, Ogg's page layout included.
        const QString value = c.small
                                  ? QStringLiteral("title=Behind")
                                  : QStringLiteral("comment=") + QString(20000, QLatin1Char('c'));
        args_ = {QStringLiteral("tags"), QStringLiteral("write"), target_, QStringLiteral("--set"),
                 value};
    }

    QTemporaryDir dir_;
    QString target_;
    QStringList args_;
};

TEST_P(WriteTrials, OldOrNewAfterEveryFailurePoint) {
    const QByteArray old = readFile(target_);
    const QByteArray oldHash = fileSha256(target_);
    const auto oldPermissions = QFileInfo(target_).permissions();

    WriteCounts counts;
    // The clean run records how many writes and bytes the tool makes; failurePoints turns those
    // counts into one fault per step, and newHash is the result every successful run must
    // reproduce.
    const auto clean = runWithFault(testsupport::toolPath(), args_, Fault{}, &counts);
    ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    const QByteArray newHash = fileSha256(target_);
    ASSERT_NE(newHash, oldHash);
    ASSERT_GT(counts.bytes, 0);
    // The change that fits keeps the file's size, the other one grows it: both writer paths
    // of the format are under trial.
    if (*GetParam().ext && GetParam().small) {
        EXPECT_EQ(QFileInfo(target_).size(), old.size());
    } else if (*GetParam().ext) {
        EXPECT_NE(QFileInfo(target_).size(), old.size());
    }

    int kills = 0, failures = 0;
    for (const Fault& f : testsupport::failurePoints(counts)) {
        SCOPED_TRACE(f.describe().toStdString());
        // Every trial starts from the old bytes, so faults never build on a previous trial's
        // result.
        ASSERT_TRUE(writeFile(target_, old));
        const auto r = runWithFault(testsupport::toolPath(), args_, f);
        const QByteArray hash = fileSha256(target_);
        // A kill must leave the file whole, old or new; exit -1 marks death by signal.
        if (f.kind == Fault::KillAt || f.kind == Fault::KillAfterBytes) {
            ++kills;
            EXPECT_EQ(r.exitCode, -1);
            EXPECT_TRUE(hash == oldHash || hash == newHash);
            continue;
        }
        ++failures;
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(hash, oldHash);
        const QString err = QString::fromUtf8(r.err);
        // Faults with f.io set are reported as I/O errors (EIO), the others as a full disk
        // (ENOSPC); the message must also name the target.
        EXPECT_TRUE(err.contains(fileErrorCause(f.io ? EIO : ENOSPC))) << err.toStdString();
        EXPECT_TRUE(err.contains(target_)) << err.toStdString();
        EXPECT_EQ(leftovers(dir_.path(), target_), QStringList());
    }
    // The next write removes what the killed ones left behind.
    ASSERT_TRUE(writeFile(target_, old));
    EXPECT_EQ(runWithFault(testsupport::toolPath(), args_, Fault{}).exitCode, 0);
    EXPECT_EQ(fileSha256(target_), newHash);
    EXPECT_EQ(leftovers(dir_.path(), target_), QStringList());
    // The minimum counts show that failurePoints produced enough kill and fault points to cover
    // each step.
    EXPECT_GE(kills, 4);
    EXPECT_GE(failures, 6);
    // Writing through a temporary must not lose the original file's permissions.
    EXPECT_EQ(QFileInfo(target_).permissions(), oldPermissions);
}

const WriterCase kCases[] = {
    {"mp3_fits", "mp3", true, {}},
    {"mp3_grows", "mp3", false, {}},
    {"flac_fits", "flac", true, {}},
    {"flac_grows", "flac", false, {}},
    {"ogg_fits", "ogg", true, {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
    {"ogg_grows", "ogg", false, {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
    {"opus_fits", "opus", true, {}},
    {"opus_grows", "opus", false, {}},
    {"wma", "wma", false, {QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
    {"playlist_short", "", true, {}},
    {"playlist_long", "", false, {}},
};

// Each case is named after its name field, e.g.
// Writers/WriteTrials.OldOrNewAfterEveryFailurePoint/mp3_fits.
INSTANTIATE_TEST_SUITE_P(Writers, WriteTrials, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeWritesTool, ReadOnlyFileIsRefusedWithAClearMessage) {
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("locked.mp3"));
    ASSERT_TRUE(testsupport::makeTone(mp3, 0.5));
    // Mode 0444 makes the file read-only; the tool must refuse with its read-only message and
    // leave the bytes unchanged.
    ASSERT_EQ(::chmod(QFile::encodeName(mp3).constData(), 0444), 0);
    const QByteArray old = readFile(mp3);
    const auto r = testsupport::run(testsupport::toolPath(),
                                    {QStringLiteral("tags"), QStringLiteral("write"), mp3,
                                     QStringLiteral("--set"), QStringLiteral("title=x")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(tx(Tx::ReadOnlyFile))) << r.err.toStdString();
    EXPECT_EQ(readFile(mp3), old);
}

TEST(SafeWritesTool, FolderWithoutWritePermissionChangesNothing) {
    // Only root can drop to user 65534, for whom the folder's write bit is really missing.
    if (::geteuid() != 0 || !testsupport::haveProgram(QStringLiteral("setpriv")))
        GTEST_SKIP() << "needs root to run the tool as another user";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shut"));
    const QString list = folder + QStringLiteral("/list.vsk");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(writeFile(list, "old"));
    // The parent is reachable by every user and the list itself is writable, but the folder is
    // 0555, so no new file, such as a temporary, can be made beside it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(list).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto r = testsupport::run(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
         QStringLiteral("--clear-groups"), testsupport::toolPath(), QStringLiteral("playlist"),
         QStringLiteral("write"), list, QStringLiteral("/music/a.mp3")});
    // These results mean the tool never started as that user, for example because its path cannot
    // be reached, which says nothing about the write.
    if (r.exitCode == 126 || r.exitCode == 127 || r.err.contains("Permission denied"))
        GTEST_SKIP() << "the tool cannot be started as another user here: " << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(fileErrorCause(EACCES))) << r.err.toStdString();
    EXPECT_EQ(readFile(list), "old");
    // Hidden files are counted too, so a dot-named temporary left behind would also fail the
    // check.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SafeWritesTool, DecodeToTheNullDeviceKeepsTheDevice) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("a.wav"));
    ASSERT_TRUE(testsupport::makeTone(wav, 0.5));
    // Zero-initialised so the mode check reads defined bytes if stat is skipped.
    struct stat st {};
    const auto r = testsupport::run(
        testsupport::toolPath(),
        {QStringLiteral("decode"), wav, QStringLiteral("--raw"), QStringLiteral("/dev/null")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // A writer that replaced its target by renaming a temporary would turn /dev/null into a
    // regular file; it must still be a character device.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(SafeWritesTool, RawOutputOnAFullDiskKeepsTheOldOutputAndSaysWhy) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("a.wav"));
    const QString raw = dir.filePath(QStringLiteral("out.raw"));
    ASSERT_TRUE(testsupport::makeTone(wav, 0.5));
    for (const QString& command : {QStringLiteral("decode"), QStringLiteral("render")}) {
        SCOPED_TRACE(command.toStdString());
        ASSERT_TRUE(writeFile(raw, "old"));
        const auto r =
            runWithFault(testsupport::toolPath(), {command, wav, QStringLiteral("--raw"), raw},
                         Fault{Fault::WriteAfterBytes, 10000});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(fileErrorCause(ENOSPC)))
            << r.err.toStdString();
        EXPECT_EQ(readFile(raw), "old");
        // The target is excluded, so a.wav must be the only other file: no temporary survives the
        // failed write.
        EXPECT_EQ(leftovers(dir.path(), raw), QStringList{QStringLiteral("a.wav")});
    }
}

} // namespace
