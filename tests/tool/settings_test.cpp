// vaskelo-tool reads the program's settings from VASKELO_DATA_DIR or the program folder and
// changes nothing there: no settings written, no folders made but the one it writes into.
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

QString probeBitrate(const QString& path) {
    const auto r = run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                   "stream=bit_rate", "-of", "csv=p=0", path});
    return QString::fromUtf8(r.out).trimmed();
}

// What a file looks like from outside: missing, or its bytes and modification time.
QByteArray fileState(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return "missing";
    return testsupport::fileSha256(path) + ' ' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

// The commands the suite runs most, in the environment every test program starts with.
TEST(ToolSettings, TheSuiteNeverTouchesTheProgramFolderSettings) {
    const QString programIni = testsupport::buildDir() + "/vaskelo.ini";
    const QByteArray before = fileState(programIni);
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    ASSERT_TRUE(testsupport::makeTone(d + "tone.wav", 0.3));
    for (const QStringList& args :
         {QStringList{"convert", "mp3", d + "tone.wav", "--to", d + "out"},
          QStringList{"tags", "read", d + "out/tone.mp3"},
          QStringList{"tags", "write", d + "out/tone.mp3", "--set", "title=x"},
          QStringList{"decode", d + "tone.wav"},
          QStringList{"playlist", "write", d + "l.vsk", d + "tone.wav"},
          QStringList{"playlist", "read", d + "l.vsk"}}) {
        const auto r = run(testsupport::toolPath(), args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << r.err.constData();
    }
    EXPECT_EQ(fileState(programIni), before);
    // The scratch data folder of this test program holds no settings file either.
    EXPECT_FALSE(QFile::exists(qEnvironmentVariable("VASKELO_DATA_DIR") + "/vaskelo.ini"));
}

class ToolSettingsInDataDir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        d_ = home_.path();
        ASSERT_TRUE(QDir().mkpath(d_ + "in"));
        ASSERT_TRUE(testsupport::makeTone(d_ + "in/tone.wav", 0.5));
        // Folders of another machine, and a bit rate the default would not give.
        ini_ = "[settings]\nMP3-bitrate=96\n[directories]\nworkdirectory=" + d_.toUtf8() +
               "work\nconvertdirectory=/nowhere/Converted-Audiofiles\nplaylistpath=/nowhere\n";
        ASSERT_TRUE(testsupport::writeFile(d_ + "vaskelo.ini", ini_));
        before_ = testsupport::fileTree(d_);
    }
    // What was added below the scratch folder by the run.
    QStringList added() const {
        QStringList now = testsupport::fileTree(d_);
        for (const QString& p : before_)
            now.removeAll(p);
        return now;
    }
    testsupport::ScratchHome home_; // VASKELO_DATA_DIR and HOME point into it
    QString d_;
    QByteArray ini_;
    QStringList before_;
};

TEST_F(ToolSettingsInDataDir, ConvertToAFolderWritesNothingElse) {
    const auto r = run(testsupport::toolPath(),
                       {"convert", "mp3", d_ + "in/tone.wav", "--to", d_ + "out/deep"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(testsupport::readFile(d_ + "vaskelo.ini"), ini_);
    EXPECT_EQ(added(), (QStringList{"out", "out/deep", "out/deep/tone.mp3"}));
    // The settings of the data folder were the ones used.
    EXPECT_EQ(probeBitrate(d_ + "out/deep/tone.mp3"), "96000");
}

TEST_F(ToolSettingsInDataDir, ConvertWithoutAFolderUsesTheProgramsConversionFolder) {
    const auto r = run(testsupport::toolPath(), {"convert", "mp3", d_ + "in/tone.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The folder the program would compute from the work directory, whatever the file says.
    const QString target = d_ + "work/Converted-Audiofiles/tone.mp3";
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("target").toString(), target);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(testsupport::readFile(d_ + "vaskelo.ini"), ini_);
    EXPECT_EQ(added(), (QStringList{"work", "work/Converted-Audiofiles",
                                    "work/Converted-Audiofiles/tone.mp3"}));
}

} // namespace
