// MP3 files in shapes other programs write: years that are not bare numbers, 2.4 tags with
// plain frame sizes, and Info frames at another bitrate than the music. The fixtures are
// made by mutagen and ffmpeg, and what we save is read back by mutagen.
#include "support/TestSupport.h"
#include "tags/MpegTagFile.h"
#include "tags/TagFields.h"
#include "tags/tagpanel_fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr auto readAll = testsupport::readFile;

// Writes a tag of the given version with the frames named in the arguments (ID=text, or
// APIC=path of a picture); "plain" afterwards turns every 2.4 frame size into a plain
// 32-bit number, as some encoders wrongly write them.
const char* const kMakeTag = R"PY(
import sys, struct
from mutagen.id3 import ID3, Frames, APIC, COMM
path, version, plain = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "plain"
t = ID3()
for arg in sys.argv[4:]:
    fid, value = arg.split("=", 1)
    if fid == "APIC":
        t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=open(value, "rb").read()))
    elif fid == "COMM":
        t.add(COMM(encoding=0, lang="deu", desc="", text=value))
    else:
        t.add(Frames[fid](encoding=0, text=value))
t.save(path, v2_version=version, padding=lambda info: 64)
if plain:
    d = bytearray(open(path, "rb").read())
    size = sum((d[6 + i] & 0x7F) << (21 - 7 * i) for i in range(4))
    at = 10
    while at < 10 + size and d[at] != 0:
        n = sum((d[at + 4 + i] & 0x7F) << (21 - 7 * i) for i in range(4))
        d[at + 4:at + 8] = struct.pack(">I", n)
        at += 10 + n
    open(path, "wb").write(bytes(d))
)PY";

// What mutagen reads: text frames raw, and the pictures' sizes.
const char* const kDump = R"PY(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
out = {"version": t.version[1], "pictures": [len(f.data) for f in t.getall("APIC")]}
for f in t.values():
    if f.FrameID.startswith("T"):
        out[f.FrameID] = "/".join(str(x) for x in f.text)
    elif f.FrameID == "COMM":
        out["COMM"] = f.lang + ":" + "/".join(f.text)
print(json.dumps(out))
)PY";

class Mp3OddShapes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::haveProgram(QStringLiteral("lame")))
            GTEST_SKIP() << "lame missing";
        if (testsupport::run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QStringLiteral("import mutagen")})
                .exitCode != 0)
            GTEST_SKIP() << "python3-mutagen missing";
        const QString wav = dir_.filePath(QStringLiteral("t.wav"));
        ASSERT_TRUE(testsupport::makeTone(wav, 2, 440, 44100, 1));
        base_ = dir_.filePath(QStringLiteral("base.mp3"));
        ASSERT_EQ(testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, base_})
                      .exitCode,
                  0);
    }
    // A copy of the encoded tone with a tag made by mutagen.
    QString tagged(const QString& name, int version, const QStringList& frames,
                   bool plainSizes = false) {
        const QString p = dir_.filePath(name);
        QFile::remove(p);
        EXPECT_TRUE(QFile::copy(base_, p));
        testsupport::python3(kMakeTag, QStringList{p, QString::number(version),
                                                   plainSizes ? QStringLiteral("plain")
                                                              : QStringLiteral("syncsafe")} +
                                           frames);
        return p;
    }
    QJsonObject mutagen(const QString& path) {
        return QJsonDocument::fromJson(testsupport::python3(kDump, {path}).toUtf8()).object();
    }
    // The panel's save: every shown field is sent back, with the given ones changed.
    void panelSave(const QString& path, const QMap<QString, QString>& changes) {
        TagFieldSet shown;
        QString error;
        ASSERT_TRUE(readTagFieldSet(path, &shown, &error)) << error.toStdString();
        TagWriteRequest req;
        req.set = shown.fields;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            req.set.insert(it.key(), it.value());
        ASSERT_TRUE(writeTagFieldSet(path, req, &error)) << error.toStdString();
    }
    QTemporaryDir dir_;
    QString base_;
};

// The whole frame (header and content) with that identifier, as the file holds it.
QByteArray rawFrame(const QByteArray& file, const char* id) {
    const qsizetype at = file.indexOf(id);
    if (at < 0)
        return {};
    const auto* u = reinterpret_cast<const unsigned char*>(file.constData() + at + 4);
    const int size = (u[0] << 21) | (u[1] << 14) | (u[2] << 7) | u[3];
    const int plain = (u[0] << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
    return file.mid(at, 10 + (file[3] == 4 ? size : plain));
}

} // namespace

TEST_F(Mp3OddShapes, YearsThatAreNotBareNumbersSurviveASave) {
    struct Case {
        const char* name;
        int version;
        const char* frame;
        QString year;
    } cases[] = {{"tdrc.mp3", 4, "TDRC", QStringLiteral("2004-05-06")},
                 {"tdrc-month.mp3", 4, "TDRC", QStringLiteral("2004-05")},
                 {"tyer.mp3", 3, "TYER", QStringLiteral("ca. 1970")}};
    for (const Case& c : cases) {
        const QString p = tagged(QLatin1String(c.name), c.version,
                                 {QStringLiteral("TIT2=old"), QStringLiteral("TCON=(17)"),
                                  QStringLiteral("COMM=Kommentar"),
                                  QLatin1String(c.frame) + QLatin1Char('=') + c.year});
        const QByteArray before = readAll(p);
        panelSave(p, {{QStringLiteral("title"), QStringLiteral("new")}});
        const QByteArray after = readAll(p);
        // Fields the user left alone keep their frames byte for byte.
        for (const char* id : {c.frame, "TCON", "COMM"}) {
            EXPECT_FALSE(rawFrame(before, id).isEmpty()) << c.name << " " << id;
            EXPECT_EQ(rawFrame(after, id), rawFrame(before, id)) << c.name << " " << id;
        }
        const QJsonObject m = mutagen(p);
        EXPECT_EQ(m.value(QLatin1String(c.frame)).toString(), c.year) << c.name;
        EXPECT_EQ(m.value(QStringLiteral("TIT2")).toString(), QStringLiteral("new")) << c.name;
        EXPECT_EQ(m.value(QStringLiteral("COMM")).toString(), QStringLiteral("deu:Kommentar"));
        EXPECT_EQ(m.value(QStringLiteral("version")).toInt(), c.version) << c.name;
    }
    // A changed year is written as given.
    const QString p = tagged(QStringLiteral("change.mp3"), 3, {QStringLiteral("TYER=1999")});
    panelSave(p, {{QStringLiteral("year"), QStringLiteral("2004-05-06")}});
    EXPECT_EQ(mutagen(p).value(QStringLiteral("TYER")).toString(), QStringLiteral("2004-05-06"));
    panelSave(p, {{QStringLiteral("year"), QStringLiteral("85")}});
    EXPECT_EQ(mutagen(p).value(QStringLiteral("TYER")).toString(), QStringLiteral("0085"));
}

TEST_F(Mp3OddShapes, PlainFrameSizesIn24TagsAreReadAndWrittenBackSyncsafe) {
    const QString jpg = dir_.filePath(QStringLiteral("cover.jpg"));
    const QByteArray picture = tpfix::jpegOf(40, 30, 90);
    // The size bytes must differ between the two readings.
    ASSERT_GT(picture.size(), 300);
    ASSERT_TRUE(testsupport::writeFile(jpg, picture));
    const QString p =
        tagged(QStringLiteral("plain.mp3"), 4,
               {QStringLiteral("TIT2=title"), QStringLiteral("APIC=") + jpg,
                QStringLiteral("TPE1=artist after the picture"), QStringLiteral("TALB=album")},
               true);
    const QByteArray audio = readAll(base_);
    // mutagen reads the odd file whole; so must we.
    QJsonObject m = mutagen(p);
    ASSERT_EQ(m.value(QStringLiteral("pictures")).toArray().size(), 1);
    ASSERT_EQ(m.value(QStringLiteral("pictures")).toArray().at(0).toInt(), picture.size());

    TID3v2Tag t;
    ASSERT_EQ(t.ReadFromFile(p), MP3ERR_None);
    EXPECT_TRUE(t.PlainFrameSizes());
    QString mime;
    uint8_t type = 0;
    QByteArray read;
    ASSERT_TRUE(t.GetPicture(QStringLiteral("*"), &mime, &type, &read));
    EXPECT_EQ(read, picture);
    EXPECT_EQ(t.GetArtist(), QStringLiteral("artist after the picture"));
    EXPECT_EQ(t.GetAlbum(), QStringLiteral("album"));

    panelSave(p, {{QStringLiteral("title"), QStringLiteral("saved")}});
    m = mutagen(p);
    ASSERT_EQ(m.value(QStringLiteral("pictures")).toArray().size(), 1);
    EXPECT_EQ(m.value(QStringLiteral("pictures")).toArray().at(0).toInt(), picture.size());
    EXPECT_EQ(m.value(QStringLiteral("TIT2")).toString(), QStringLiteral("saved"));
    EXPECT_EQ(m.value(QStringLiteral("TPE1")).toString(),
              QStringLiteral("artist after the picture"));
    EXPECT_EQ(m.value(QStringLiteral("TALB")).toString(), QStringLiteral("album"));
    EXPECT_EQ(m.value(QStringLiteral("version")).toInt(), 4);
    EXPECT_TRUE(readAll(p).endsWith(audio));
    TID3v2Tag again;
    ASSERT_EQ(again.ReadFromFile(p), MP3ERR_None);
    EXPECT_FALSE(again.PlainFrameSizes()) << "written back with syncsafe sizes";

    // A correct 2.4 tag with the same frames is read with syncsafe sizes.
    const QString good =
        tagged(QStringLiteral("good.mp3"), 4,
               {QStringLiteral("TIT2=t"), QStringLiteral("APIC=") + jpg, QStringLiteral("TPE1=a")});
    TID3v2Tag g;
    ASSERT_EQ(g.ReadFromFile(good), MP3ERR_None);
    EXPECT_FALSE(g.PlainFrameSizes());
    EXPECT_EQ(g.GetArtist(), QStringLiteral("a"));
}

TEST(Mp3InfoFrame, LengthFromTheFrameCountAndBitrateFromTheMusic) {
    // ffmpeg's MP3 muxer gives the Info frame of an 8 kHz 16 kbit/s file 24 kbit/s, since the
    // header does not fit into a 16 kbit/s frame.
    if (!testsupport::haveProgram(QStringLiteral("ffmpeg")) ||
        testsupport::run(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"), QStringLiteral("import mutagen")})
                .exitCode != 0)
        GTEST_SKIP() << "ffmpeg or python3-mutagen missing";
    QTemporaryDir dir;
    struct Case {
        int rate, kbps, channels;
    } cases[] = {{8000, 16, 1}, {8000, 16, 2}, {11025, 8, 1}, {44100, 128, 2}};
    for (const Case& c : cases) {
        const QString p =
            dir.filePath(QStringLiteral("%1-%2-%3.mp3").arg(c.rate).arg(c.kbps).arg(c.channels));
        ASSERT_TRUE(
            testsupport::makeTone(p, 3.17, 440, c.rate, c.channels,
                                  {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                   QStringLiteral("-b:a"), QStringLiteral("%1k").arg(c.kbps)}));
        ASSERT_TRUE(readAll(p).contains("Info")) << p.toStdString();
        const QStringList m =
            testsupport::python3(QStringLiteral("import sys, mutagen.mp3\n"
                                                "i = mutagen.mp3.MP3(sys.argv[1]).info\n"
                                                "print(i.length, i.bitrate)"),
                                 {p})
                .split(QLatin1Char(' '));
        ASSERT_EQ(m.size(), 2);
        TagFieldSet set;
        QString error;
        ASSERT_TRUE(readTagFieldSet(p, &set, &error)) << error.toStdString();
        EXPECT_NEAR(set.durationSeconds, m[0].toDouble(), 0.001) << p.toStdString();
        EXPECT_EQ(set.bitrateKbps, c.kbps) << p.toStdString();
        EXPECT_EQ(set.bitrateKbps, m[1].toInt() / 1000) << p.toStdString();
        EXPECT_FALSE(set.vbr);
    }
}
