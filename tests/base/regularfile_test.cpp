// Readers open only regular files, and the private temporary folder is never one that
// somebody else prepared.
#include "base/Directories.h"
#include "base/RegularFile.h"
#include "base/Texts.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A link to a regular file counts as regular. A FIFO, a character device, a folder and a missing
// path are each refused, with an error made of the path, a colon and the cause.
TEST(RegularFile, OnlyRegularFilesOpenAndNothingBlocks) {
    // The causes are in the current language; this test reads them in English.
    Language = 2;
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    ASSERT_TRUE(testsupport::writeFile(d + "a.mp3", "abc"));
    ASSERT_TRUE(QFile::link(d + "a.mp3", d + "link.mp3"));
    ASSERT_TRUE(testsupport::makeFifo(d + "fifo.mp3"));
    ASSERT_TRUE(QDir().mkpath(d + "folder.mp3"));

    struct Case {
        QString path;
        bool opens;
        const char* reason;
    };
    const Case cases[] = {
        {d + "a.mp3", true, ""},
        {d + "link.mp3", true, ""},
        {d + "fifo.mp3", false, "not a regular file"},
        {QStringLiteral("/dev/zero"), false, "not a regular file"},
        {d + "folder.mp3", false, "is a folder"},
        {d + "missing.mp3", false, "file or folder not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QFile f(c.path);
        QString error;
        bool opened = false;
        // The open runs with a 5000 ms limit, so a reader that blocks on the FIFO or on /dev/zero
        // fails the check instead of hanging the whole test.
        EXPECT_TRUE(testsupport::returnsWithin(
            5000, d + "fifo.mp3", [&] { opened = regularfile::open(f, c.path, &error); }));
        EXPECT_EQ(opened, c.opens);
        // isRegular must agree with open in every case, so the two checks cannot drift apart.
        EXPECT_EQ(regularfile::isRegular(c.path), c.opens);
        if (c.opens) {
            EXPECT_EQ(f.readAll(), "abc");
        } else {
            // For example "/tmp/x/folder.mp3: is a folder", with the cause in English because
            // Language is 2.
            EXPECT_EQ(error, c.path + ": " + c.reason);
        }
    }
    Language = 1;
}

// Points TMPDIR at a fresh folder for each test. usual_ is the name privateTempPath is expected to
// pick: TMPDIR, then vaskelo- and the user id, with a trailing slash. TearDown puts the old TMPDIR
// back.
class PrivateTemp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        usual_ = tmp_.path() + "/vaskelo-" + QString::number(::getuid()) + "/";
    }
    void TearDown() override { qputenv("TMPDIR", oldTmp_); }

    // Permission bits of the path itself, not of a link's target, or 0 when lstat fails.
    static mode_t mode(const QString& path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // A folder fit to be ours: mode 0700, owned by us, not a link.
    static void expectPrivate(const QString& folder) {
        struct stat st;
        // lstat rather than stat, so a link to a good folder fails the S_ISDIR check.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
    }

    QTemporaryDir tmp_;
    QByteArray oldTmp_;
    QString usual_;
};

TEST_F(PrivateTemp, MadeWithMode0700AndUsedAgain) {
    // With umask 0, a result of 0700 cannot come from the umask, so the mode must be set on
    // purpose.
    const mode_t old = ::umask(0);
    const QString p = privateTempPath();
    ::umask(old);
    EXPECT_EQ(p, usual_);
    expectPrivate(p);
    // A second call returns the same folder instead of making another.
    EXPECT_EQ(privateTempPath(), usual_);
}

TEST_F(PrivateTemp, AFolderSomebodyElsePreparedIsNotUsed) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(elsewhere.path() + "/ours"));
    ::chmod(QFile::encodeName(elsewhere.path() + "/ours").constData(), 0700);
    // Each entry puts something unfit at the usual name: a folder open to all (0777), one open to
    // the group (0750), a link to a private folder elsewhere, a plain file, and, for root only, a
    // folder owned by uid 65534. In each case privateTempPath must choose another private folder
    // under TMPDIR.
    const std::function<bool()> prepare[] = {
        [&] {
            return QDir().mkpath(usual_) &&
                   ::chmod(QFile::encodeName(usual_).constData(), 0777) == 0;
        },
        [&] {
            return QDir().mkpath(usual_) &&
                   ::chmod(QFile::encodeName(usual_).constData(), 0750) == 0;
        },
        [&] { return QFile::link(elsewhere.path() + "/ours", usual_.chopped(1)); },
        [&] { return testsupport::writeFile(usual_.chopped(1), "x"); },
        // Owned by another user: only root can make that.
        [&] {
            return ::getuid() == 0 && QDir().mkpath(usual_) &&
                   ::chmod(QFile::encodeName(usual_).constData(), 0700) == 0 &&
                   ::chown(QFile::encodeName(usual_).constData(), 65534, 65534) == 0;
        },
    };
    for (size_t i = 0; i < std::size(prepare); ++i) {
        SCOPED_TRACE(i);
        const QString name = usual_.chopped(1);
        // Clears what the previous case left at the usual name: remove takes a link or a file,
        // removeRecursively a folder.
        QFile::remove(name); // a link or a file
        QDir(name).removeRecursively();
        // A case that cannot be prepared, such as the foreign owner when not root, is skipped.
        if (!prepare[i]())
            continue;
        const QString p = privateTempPath();
        ASSERT_FALSE(p.isEmpty());
        EXPECT_NE(p, usual_);
        EXPECT_TRUE(p.startsWith(tmp_.path() + "/vaskelo-"));
        expectPrivate(p);
        QDir(p).removeRecursively();
    }
    // The folder the link pointed to still has mode 0700, so following the link changed nothing
    // there.
    EXPECT_EQ(mode(elsewhere.path() + "/ours"), 0700u);
}

} // namespace
