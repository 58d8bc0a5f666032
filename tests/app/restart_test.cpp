// The real program, started and ended as a user does: what one run stores is there in the next.
#include "base/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ProgramRuns {
public:
    ProgramRuns() {
        root_ = dir_.path() + QLatin1Char('/');
        data_ = root_ + QStringLiteral("data/");
        QDir().mkpath(data_);
        QDir().mkpath(root_ + QStringLiteral("home"));
        QDir().mkpath(root_ + QStringLiteral("runtime"));
        QFile::setPermissions(root_ + QStringLiteral("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // "No sound" plays on a clock, so the run needs no sound server.
        testsupport::writeFile(data_ + QStringLiteral("vaskelo.ini"),
                               "[settings]\r\noutputdevice=0\r\nPlayAfterFileSelect=1\r\n");
    }

    QString root() const { return root_; }
    QString data() const { return data_; }

    // Starts the program with the file, lets it play, and ends it as the session would.
    // Plays for msecs, or with msecs < 0 until the program holds its single-instance lock
    // (it is past its first steps then but still building its window).
    bool playFor(const QString& file, int msecs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VASKELO_DATA_DIR"), data_);
        env.insert(QStringLiteral("HOME"), root_ + QStringLiteral("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root_ + QStringLiteral("home/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root_ + QStringLiteral("home/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_ + QStringLiteral("runtime"));
        env.insert(QStringLiteral("TMPDIR"), root_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(testsupport::buildDir() + QStringLiteral("/vaskelo"), {file});
        if (!p.waitForStarted(10000))
            return false;
        if (msecs >= 0)
            QThread::msleep(msecs);
        for (int waited = 0; msecs < 0 && waited < 20000; waited += 2) {
            if (!QDir(root_).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty())
                break;
            QThread::msleep(2);
        }
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The titles with a stored position, one a line, in name order.
    std::string storedTitles() const {
        return testsupport::python3(
                   "import sqlite3,sys\n"
                   "c=sqlite3.connect(sys.argv[1])\n"
                   "print('\\n'.join(r[0] for r in c.execute("
                   "'select titel from listpostbl where titelpos > 0 order by titel')))",
                   {data_ + QStringLiteral("vaskelo.db")})
            .toStdString();
    }

private:
    QTemporaryDir dir_;
    QString root_;
    QString data_;
};

} // namespace

TEST(Restart, PositionsOfEveryRunAreThereAfterTheNextStart) {
    ProgramRuns runs;
    const QString a = runs.root() + QStringLiteral("a.wav");
    const QString b = runs.root() + QStringLiteral("b.wav");
    ASSERT_TRUE(testsupport::makeTone(a, 60));
    ASSERT_TRUE(testsupport::makeTone(b, 60));

    // The second run restores the backup of the first at its start; what it stores itself
    // must still reach the database file, the backup and the third run.
    ASSERT_TRUE(runs.playFor(a, 3000));
    ASSERT_TRUE(runs.playFor(b, 3000));
    EXPECT_EQ(runs.storedTitles(), (a + QLatin1Char('\n') + b).toStdString());
    ASSERT_TRUE(runs.playFor(a, 1500));
    EXPECT_EQ(runs.storedTitles(), (a + QLatin1Char('\n') + b).toStdString());
}

// A kill that arrives while the program is still building its window ends it as the Exit
// command does, not by the signal's default (which would skip saving the list and settings).
TEST(Restart, TerminateDuringStartEndsOrderly) {
    ProgramRuns runs;
    const QString a = runs.root() + QStringLiteral("a.wav");
    ASSERT_TRUE(testsupport::makeTone(a, 10));
    EXPECT_TRUE(runs.playFor(a, -1));
}

// FIFOs under the names of the backup copies: the start does not wait to restore from them,
// the end does not wait to write into them, and they stay what they are.
TEST(Restart, FifosAsBackupCopiesHoldUpNeitherStartNorEnd) {
    ProgramRuns runs;
    const QString backup = runs.data() + QStringLiteral("backup/");
    ASSERT_TRUE(QDir().mkpath(backup));
    for (const char* name : {"vaskelo.ini", "vaskelo.db"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(backup + QLatin1String(name)).constData(), 0600), 0);
    const QString a = runs.root() + QStringLiteral("a.wav");
    ASSERT_TRUE(testsupport::makeTone(a, 10));

    EXPECT_TRUE(runs.playFor(a, 1500));
    for (const char* name : {"vaskelo.ini", "vaskelo.db"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(backup + QLatin1String(name)).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
    }
    // The settings the run started with were not replaced by anything read from a FIFO.
    EXPECT_EQ(
        ReadIniFileInt(runs.data(), QStringLiteral("settings"), QStringLiteral("outputdevice"), -1),
        0);
}
