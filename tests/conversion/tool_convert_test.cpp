// vaskelo-tool convert end to end: one JSON line per file, the exit status, and files a
// reader we did not write can open.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> lines;
    for (const QByteArray& l : out.split('\n'))
        if (!l.isEmpty())
            lines << QJsonDocument::fromJson(l).object();
    return lines;
}

QString codecOf(const QString& path) {
    const auto r = run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                   "stream=codec_name", "-of", "csv=p=0", path});
    return QString::fromUtf8(r.out).trimmed();
}

TEST(ToolConvertTest, ConvertsEachFileAndReportsIt) {
    testsupport::ScratchHome home;
    const QString in = home.path() + "in/";
    const QString to = home.path() + "out";
    ASSERT_TRUE(QDir().mkpath(in));
    const QString awkward = QString::fromUtf8("a \"b\" $c\nд.wav");
    ASSERT_TRUE(testsupport::makeTone(in + awkward, 0.5));
    ASSERT_TRUE(testsupport::makeTone(in + "zwei.flac", 0.5));
    QFile junk(in + "kaputt.mp3");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio");
    junk.close();

    auto r = run(testsupport::toolPath(),
                 {"convert", "mp3", in + awkward, in + "zwei.flac", "--to", to});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0]["source"].toString(), in + awkward);
    EXPECT_EQ(lines[0]["target"].toString(), to + QString::fromUtf8("/a \"b\" $c\nд.mp3"));
    EXPECT_TRUE(lines[0]["ok"].toBool());
    EXPECT_EQ(lines[1]["target"].toString(), to + "/zwei.mp3");
    EXPECT_EQ(codecOf(lines[0]["target"].toString()), "mp3");
    EXPECT_EQ(codecOf(to + "/zwei.mp3"), "mp3");

    // A file ffmpeg cannot read is reported and the next one is still converted.
    r = run(testsupport::toolPath(),
            {"convert", ".FLAC", in + "kaputt.mp3", in + awkward, "--to", to});
    EXPECT_EQ(r.exitCode, 1);
    lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_FALSE(lines[0]["ok"].toBool());
    EXPECT_FALSE(lines[0]["error"].toString().isEmpty());
    EXPECT_FALSE(QFile::exists(to + "/kaputt.flac"));
    EXPECT_TRUE(lines[1]["ok"].toBool());
    EXPECT_EQ(codecOf(lines[1]["target"].toString()), "flac");
}

TEST(ToolConvertTest, Usage) {
    EXPECT_EQ(run(testsupport::toolPath(), {"convert"}).exitCode, 2);
    EXPECT_EQ(run(testsupport::toolPath(), {"convert", "aiff", "x.wav"}).exitCode, 2);
    EXPECT_EQ(run(testsupport::toolPath(), {"convert", "mp3"}).exitCode, 2);
    EXPECT_EQ(run(testsupport::toolPath(), {"convert", "mp3", "x.wav", "--to"}).exitCode, 2);
}

} // namespace
