// vaskelo-tool settings: keys read and written as the program does, and the settings file and
// its backup copies under a full disk, failing syncs and closes, and kills at every step:
// afterwards each file is the old one byte for byte or the new one, never anything else.
#include "base/IniFile.h"
#include "base/SafeFile.h"
#include "base/Texts.h"
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::Fault;
using testsupport::fileSha256;
using testsupport::readFile;
using testsupport::run;
using testsupport::runWithFault;
using testsupport::WriteCounts;
using testsupport::writeFile;

// The tool speaks English; its messages are compared in that language.
const struct ToolLanguage {
    ToolLanguage() { Language = 2; }
} toolLanguage;

testsupport::RunResult tool(const QStringList& args) {
    return run(testsupport::toolPath(), QStringList{QStringLiteral("settings")} + args);
}

TEST(ToolSettingsCommand, SetAndGetAsTheProgramReadsThem) {
    testsupport::ScratchHome home;
    const QString data = home.path();
    const QString ini = data + "vaskelo.ini";
    const QStringList before = testsupport::fileTree(data);

    auto r = tool({"set", "volume", "41"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString folder = QString::fromUtf8("/Musik/Grüße \"live\" $x");
    r = tool({"set", "path", folder, "--section", "directories"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The program's own reader sees what the tool wrote, and the tool reads what it sees.
    EXPECT_EQ(ReadIniFileInt(data, "settings", "volume", 0), 41);
    EXPECT_EQ(ReadIniFileString(data, "directories", "path", ""), folder);
    EXPECT_EQ(tool({"get", "VOLUME"}).out, "41\n");
    EXPECT_EQ(QString::fromUtf8(tool({"get", "path", "--section", "directories"}).out),
              folder + '\n');
    // Only the settings file came into being.
    EXPECT_EQ(testsupport::fileTree(data), before + QStringList{"vaskelo.ini"});

    const QByteArray written = readFile(ini);
    r = tool({"get", "skin"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    r = tool({"set", "path", "/x\n[settings]\nvolume=0", "--section", "directories"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(tx(Tx::LineBreakInValue))) << r.err.toStdString();
    EXPECT_EQ(tool({"set", "volume"}).exitCode, 2);
    EXPECT_EQ(readFile(ini), written);
}

TEST(ToolSettingsCommand, AFifoAsSettingsFileIsLeftAloneAndNamed) {
    testsupport::ScratchHome home;
    const QString ini = home.path() + "vaskelo.ini";
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    const auto get = run(testsupport::toolPath(), {"settings", "get", "volume"}, 20000);
    EXPECT_EQ(get.exitCode, 1);
    const auto set = run(testsupport::toolPath(), {"settings", "set", "volume", "3"}, 20000);
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(set.err), "settings set: " + fileWriteError(ini, EINVAL) + '\n');
    EXPECT_FALSE(QFileInfo(ini).isFile());
}

// Each writer of settings under trial: "set" changes the settings file, "backup" copies it
// and the database to the backup folder, "restore" copies them back.
class SettingsWriteTrials : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        data_ = home_.path();
        backup_ = data_ + "backup/";
        ASSERT_TRUE(QDir().mkpath(backup_));
        const QByteArray oldIni = "[settings]\nvolume=40\nskin=Cyan Dusk\n\n[directories]\n"
                                  "path=/music\n";
        const QByteArray newIni = "[settings]\nvolume=55\nskin=Grün\n";
        // Large enough that a copy takes several writes, so a kill can land inside it.
        const QByteArray oldDb = QByteArray(3 << 20, 'o');
        const QByteArray newDb = QByteArray((3 << 20) + 777, 'n');
        const QString what = QString::fromLatin1(GetParam());
        if (what == "set") {
            args_ = {"settings", "set", "volume", "41"};
            files_ = {{data_ + "vaskelo.ini", oldIni}};
        } else if (what == "backup") {
            args_ = {"settings", "backup"};
            setUp_ = {{data_ + "vaskelo.ini", newIni}, {data_ + "vaskelo.db", newDb}};
            files_ = {{backup_ + "vaskelo.ini", oldIni}, {backup_ + "vaskelo.db", oldDb}};
        } else {
            args_ = {"settings", "restore"};
            setUp_ = {{backup_ + "vaskelo.ini", newIni}, {backup_ + "vaskelo.db", newDb}};
            files_ = {{data_ + "vaskelo.ini", oldIni}, {data_ + "vaskelo.db", oldDb}};
        }
        for (auto it = setUp_.cbegin(); it != setUp_.cend(); ++it)
            ASSERT_TRUE(writeFile(it.key(), it.value()));
    }

    void putBackOld() {
        for (auto it = files_.cbegin(); it != files_.cend(); ++it)
            ASSERT_TRUE(writeFile(it.key(), it.value()));
    }

    QStringList strays() const {
        return testsupport::strayFiles(data_, {"vaskelo.ini", "vaskelo.db"}) +
               testsupport::strayFiles(backup_, {"vaskelo.ini", "vaskelo.db"});
    }

    testsupport::ScratchHome home_;
    QString data_;
    QString backup_;
    QStringList args_;
    QMap<QString, QByteArray> setUp_; // what the writer copies from
    QMap<QString, QByteArray> files_; // what it changes, with the old content
};

TEST_P(SettingsWriteTrials, OldOrNewAfterEveryFailurePointAndEveryKill) {
    putBackOld();
    QMap<QString, QByteArray> oldHash, newHash;
    for (auto it = files_.cbegin(); it != files_.cend(); ++it)
        oldHash[it.key()] = fileSha256(it.key());
    WriteCounts counts;
    const auto clean = runWithFault(testsupport::toolPath(), args_, Fault{}, &counts);
    ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
        newHash[it.key()] = fileSha256(it.key());
        ASSERT_NE(newHash[it.key()], oldHash[it.key()]) << it.key().toStdString();
    }
    ASSERT_GT(counts.ops, 2);

    // The suite's table of failure points, and a kill just before every single step.
    QList<Fault> points = testsupport::failurePoints(counts);
    for (qint64 k = 1; k <= counts.ops; ++k)
        points.append({Fault::KillAt, k});
    int kills = 0;
    for (const Fault& f : points) {
        SCOPED_TRACE(f.describe().toStdString());
        putBackOld();
        const auto r = runWithFault(testsupport::toolPath(), args_, f);
        const bool killed = f.kind == Fault::KillAt || f.kind == Fault::KillAfterBytes;
        for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
            const QByteArray h = fileSha256(it.key());
            EXPECT_TRUE(h == oldHash[it.key()] || h == newHash[it.key()]) << it.key().toStdString();
        }
        if (killed) {
            ++kills;
            EXPECT_EQ(r.exitCode, -1);
            continue;
        }
        EXPECT_NE(r.exitCode, 0);
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(fileErrorCause(f.io ? EIO : ENOSPC))) << err.toStdString();
        EXPECT_EQ(strays(), QStringList());
    }
    EXPECT_GE(kills, int(counts.ops));
    // The next write clears what the killed ones left behind and still gives the new files.
    putBackOld();
    EXPECT_EQ(runWithFault(testsupport::toolPath(), args_, Fault{}).exitCode, 0);
    for (auto it = files_.cbegin(); it != files_.cend(); ++it)
        EXPECT_EQ(fileSha256(it.key()), newHash[it.key()]);
    EXPECT_EQ(strays(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Writers, SettingsWriteTrials,
                         ::testing::Values("set", "backup", "restore"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
