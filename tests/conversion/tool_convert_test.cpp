// vaskelo-tool convert end to end: one JSON line per file, the exit status, and files a
// reader we did not write can open.
#include "support/BatchSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

using testsupport::jsonLines;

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

// The tool carries tags over exactly as the window's batch does and says in each line
// whether it did.
TEST(ToolConvertTest, ReportsTheTagTransfer) {
    testsupport::ScratchHome home;
    const QString in = home.path() + "in/";
    const QString to = home.path() + "out";
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(testsupport::makeTone(in + "plain.wav", 0.5));
    ASSERT_TRUE(testsupport::makeTone(in + "tagged.flac", 0.5, 440, 44100, 2,
                                      {"-metadata", "title=Titel", "-metadata", "artist=Wer"}));
    // Ogg Vorbis under a FLAC name: ffmpeg converts it, the FLAC tag reader cannot read it.
    ASSERT_TRUE(testsupport::makeTone(in + "vorbis.flac", 0.5, 440, 44100, 2,
                                      {"-c:a", "libvorbis", "-f", "ogg"}));

    auto r = run(testsupport::toolPath(),
                 {"convert", "wma", in + "tagged.flac", in + "plain.wav", "--to", to});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0]["tags"].toBool());
    EXPECT_FALSE(lines[0].contains("tags_reason"));
    const auto read = run(testsupport::toolPath(), {"tags", "read", to + "/tagged.wma"});
    const QJsonObject fields = QJsonDocument::fromJson(read.out).object()["fields"].toObject();
    EXPECT_EQ(fields["title"].toString(), "Titel");
    EXPECT_TRUE(lines[1]["ok"].toBool());
    EXPECT_FALSE(lines[1]["tags"].toBool());
    EXPECT_EQ(lines[1]["tags_reason"].toString(), "No tags are carried over from WAV to WMA");

    // A converted file whose tags could not be carried over: converted, but not done.
    r = run(testsupport::toolPath(), {"convert", "mp3", in + "vorbis.flac", "--to", to});
    EXPECT_EQ(r.exitCode, 1);
    lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(lines[0]["ok"].toBool());
    EXPECT_FALSE(lines[0]["tags"].toBool());
    EXPECT_TRUE(lines[0]["tags_reason"].toString().startsWith(
        "The tags could not be carried over into " + to + "/vorbis.mp3: "))
        << lines[0]["tags_reason"].toString().toStdString();
    EXPECT_TRUE(QFile::exists(to + "/vorbis.mp3"));
}

// A playlist or concat text under an audio name must not make ffmpeg read the files it names:
// ffmpeg alone follows them, the conversion refuses them and leaves nothing behind.
TEST(ToolConvertTest, TextsThatNameOtherFilesAreNotFollowed) {
    testsupport::ScratchHome home;
    const QString in = home.path() + "in/";
    const QString to = home.path() + "out";
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(QDir().mkpath(to));
    ASSERT_TRUE(testsupport::makeTone(in + "real.mp3", 0.5));
    ASSERT_TRUE(testsupport::makeTone(in + "real.wav", 0.5));
    const QByteArray hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" +
                           (in + "real.mp3").toUtf8() + "\n#EXT-X-ENDLIST\n";
    ASSERT_TRUE(testsupport::writeFile(in + "hls.mp3", hls));
    ASSERT_TRUE(testsupport::writeFile(in + "concat.wav", "ffconcat version 1.0\nfile real.wav\n"));
    // The fixtures show the danger: ffmpeg on its own reads the audio they point at.
    const auto plain =
        run("ffmpeg", {"-v", "error", "-y", "-i", in + "hls.mp3", home.path() + "p.wav"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();

    const auto r = run(testsupport::toolPath(), {"convert", "flac", in + "hls.mp3",
                                                 in + "concat.wav", in + "real.mp3", "--to", to});
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    for (int i : {0, 1}) {
        EXPECT_FALSE(lines[i]["ok"].toBool());
        const QString source = lines[i]["source"].toString();
        EXPECT_EQ(lines[i]["error"].toString(), "ffmpeg could not convert " + source);
    }
    // A real file beside them still converts, and the refused ones leave no file at all.
    EXPECT_TRUE(lines[2]["ok"].toBool()) << r.out.toStdString();
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden), QStringList{"real.flac"});
}

// Every container the player reads converts through the same list of demuxers.
TEST(ToolConvertTest, EveryPlayableContainerStillConverts) {
    testsupport::ScratchHome home;
    const QString in = home.path() + "in/";
    ASSERT_TRUE(QDir().mkpath(in));
    const struct {
        const char* name;
        QStringList codec;
    } sources[] = {
        {"a.mp3", {}},
        {"b.ogg", {"-c:a", "libvorbis"}},
        {"c.opus", {}},
        {"d.flac", {}},
        {"e.m4a", {"-c:a", "aac"}},
        {"f.aac", {"-c:a", "aac"}},
        {"g.wma", {"-c:a", "wmav2"}},
        {"h.wav", {}},
    };
    QStringList args = {"convert", "wav"};
    for (const auto& s : sources) {
        ASSERT_TRUE(testsupport::makeTone(in + s.name, 0.5, 440, 44100, 2, s.codec)) << s.name;
        args << in + s.name;
    }
    args << "--to" << home.path() + "out";
    const auto r = run(testsupport::toolPath(), args);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    for (const QJsonObject& line : jsonLines(r.out))
        EXPECT_TRUE(line["ok"].toBool()) << line["source"].toString().toStdString();
}

TEST(ToolConvertTest, AFolderIsNamedInOneLine) {
    testsupport::ScratchHome home;
    const auto r = run(testsupport::toolPath(), {"convert", "mp3", home.path() + "home"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains((home.path() + "home is a folder").toUtf8())) << r.err.toStdString();
}

TEST(ToolConvertTest, Usage) {
    EXPECT_EQ(run(testsupport::toolPath(), {"convert"}).exitCode, 2);
    EXPECT_EQ(run(testsupport::toolPath(), {"convert", "aiff", "x.wav"}).exitCode, 2);
    EXPECT_EQ(run(testsupport::toolPath(), {"convert", "mp3"}).exitCode, 2);
    EXPECT_EQ(run(testsupport::toolPath(), {"convert", "mp3", "x.wav", "--to"}).exitCode, 2);
}

} // namespace
