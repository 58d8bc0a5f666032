// MP3 tags against readers and writers we did not write: mutagen (Python) and TagLib (a
// tiny program built at test time against libtag). What we write they must read, and what
// they write we must read the same way they do.
#include "support/TestSupport.h"
#include "tags/MpegTagFile.h"
#include "tags/TagFields.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A short name for the shared file reader.
constexpr auto readAll = testsupport::readFile;

// Run with python3 -c and the file path as the first argument. It prints JSON with the major
// version, then text frames other than TXXX with several values joined by "/". It also prints
// comments as [language, description, text] and pictures as [MIME, type, description, SHA-256
// hex].
const char* const kMutagenDump = R"PY(
import sys, json, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
out = {"version": t.version[1], "text": {}, "comments": [], "pictures": []}
for f in t.values():
    fid = f.FrameID
    if fid == "COMM":
        out["comments"].append([f.lang, f.desc, "/".join(f.text)])
    elif fid == "APIC":
        out["pictures"].append([f.mime, int(f.type), f.desc, hashlib.sha256(f.data).hexdigest()])
    elif fid.startswith("T") and fid != "TXXX":
        out["text"][fid] = "/".join(str(x) for x in f.text)
print(json.dumps(out))
)PY";

// Arguments: path, major version, mutagen encoding number, then key=value pairs including the
// front and back image paths. The year goes in TYER for version 3 and TDRC otherwise. Two comments
// and two pictures, types 3 and 4, are added.
const char* const kMutagenWrite = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TPE2, TRCK, TCON, TYER, TDRC, TCOM, TCOP, COMM, APIC
path, version, enc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
v = dict(a.split("=", 1) for a in sys.argv[4:])
t = ID3()
t.add(TIT2(encoding=enc, text=v["title"]))
t.add(TPE1(encoding=enc, text=v["artist"]))
t.add(TALB(encoding=enc, text=v["album"]))
t.add(TPE2(encoding=enc, text=v["albumartist"]))
t.add(TRCK(encoding=enc, text=v["track"]))
t.add(TCON(encoding=enc, text=v["genre"]))
t.add(TCOM(encoding=enc, text=v["composer"]))
t.add(TCOP(encoding=enc, text=v["copyright"]))
if version == 3:
    t.add(TYER(encoding=enc, text=v["year"]))
else:
    t.add(TDRC(encoding=enc, text=v["year"]))
t.add(COMM(encoding=enc, lang="deu", desc="", text=v["comment"]))
t.add(COMM(encoding=enc, lang="eng", desc="other", text="second comment"))
t.add(APIC(encoding=enc, mime="image/jpeg", type=3, desc="front \u2603", data=open(v["front"], "rb").read()))
t.add(APIC(encoding=enc, mime="image/png", type=4, desc="back", data=open(v["back"], "rb").read()))
t.save(path, v2_version=version)
)PY";

// Reads with TagLib's own frame classes, or writes a tag with them.
const char* const kTaglibSource = R"CPP(
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
using namespace TagLib;
static unsigned long long fnv(const ByteVector& b) {
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned i = 0; i < b.size(); ++i) { h ^= (unsigned char)b[i]; h *= 1099511628211ULL; }
  return h;
}
static void line(const char* k, const String& v) { std::printf("%s\t%s\n", k, v.toCString(true)); }
int main(int argc, char** argv) {
  if (argc >= 3 && !std::strcmp(argv[1], "read")) {
    MPEG::File f(argv[2]);
    if (!f.isValid() || !f.hasID3v2Tag()) return 3;
    ID3v2::Tag* t = f.ID3v2Tag();
    std::printf("version\t%u\n", t->header()->majorVersion());
    line("title", t->title()); line("artist", t->artist()); line("album", t->album());
    line("genre", t->genre()); line("comment", t->comment());
    std::printf("year\t%u\ntrack\t%u\n", t->year(), t->track());
    for (const char* id : {"TPE2", "TCOM", "TCOP", "TRCK"}) {
      const auto& l = t->frameListMap()[id];
      line(id, l.isEmpty() ? String() : l.front()->toString());
    }
    for (auto* fr : t->frameListMap()["COMM"]) {
      auto* c = static_cast<ID3v2::CommentsFrame*>(fr);
      std::printf("COMM\t%s|%s|%s\n", c->language().data(), c->description().toCString(true),
                  c->text().toCString(true));
    }
    for (auto* fr : t->frameListMap()["APIC"]) {
      auto* p = static_cast<ID3v2::AttachedPictureFrame*>(fr);
      std::printf("APIC\t%s|%d|%s|%u|%llx\n", p->mimeType().toCString(true), int(p->type()),
                  p->description().toCString(true), p->picture().size(), fnv(p->picture()));
    }
    std::printf("length\t%d\nbitrate\t%d\n", f.audioProperties()->lengthInMilliseconds(),
                f.audioProperties()->bitrate());
    return 0;
  }
  if (argc >= 4 && !std::strcmp(argv[1], "write")) {
    ID3v2::FrameFactory::instance()->setDefaultTextEncoding(String::UTF8);
    MPEG::File f(argv[2]);
    ID3v2::Tag* t = f.ID3v2Tag(true);
    std::map<std::string, std::string> v;
    for (int i = 4; i < argc; ++i) {
      std::string a = argv[i]; auto eq = a.find('=');
      v[a.substr(0, eq)] = a.substr(eq + 1);
    }
    auto s = [&](const char* k) { return String(v[k], String::UTF8); };
    t->setTitle(s("title")); t->setArtist(s("artist")); t->setAlbum(s("album"));
    t->setGenre(s("genre")); t->setComment(s("comment"));
    t->setYear(std::stoi(v["year"])); t->setTrack(std::stoi(v["track"]));
    for (const char* id : {"TPE2", "TCOM", "TCOP"}) {
      auto* fr = new ID3v2::TextIdentificationFrame(id, String::UTF8);
      fr->setText(s(id)); t->addFrame(fr);
    }
    FILE* pf = std::fopen(v["front"].c_str(), "rb");
    ByteVector pic; char buf[4096]; size_t n;
    while (pf && (n = std::fread(buf, 1, sizeof buf, pf)) > 0) pic.append(ByteVector(buf, n));
    if (pf) std::fclose(pf);
    auto* ap = new ID3v2::AttachedPictureFrame;
    ap->setMimeType("image/jpeg"); ap->setType(ID3v2::AttachedPictureFrame::FrontCover);
    ap->setDescription(s("picdesc")); ap->setPicture(pic); t->addFrame(ap);
    bool ok = f.save(MPEG::File::ID3v2, File::StripOthers,
                     std::atoi(argv[3]) == 3 ? ID3v2::v3 : ID3v2::v4);
    return ok ? 0 : 4;
  }
  return 2;
}
)CPP";

// Builds the TagLib helper at most once per process. The statics keep the path or the failure
// reason, so every later call returns the same result without running the compiler again.
QString taglibTool(QString* why) {
    static QString path;
    static QString failure;
    static bool tried = false;
    if (tried) {
        *why = failure;
        return path;
    }
    tried = true;
    const QString dir = testsupport::buildDir() + QStringLiteral("/tests/taglib-mp3-helper");
    QDir().mkpath(dir);
    const QString src = dir + QStringLiteral("/reader.cpp");
    const QString bin = dir + QStringLiteral("/reader");
    QFile existing(src);
    // The compile is skipped when the source on disk equals kTaglibSource and the binary exists.
    const bool same = existing.open(QIODevice::ReadOnly) && existing.readAll() == kTaglibSource;
    if (!same || !QFileInfo::exists(bin)) {
        // QSaveFile writes to a temporary file and only replaces reader.cpp on commit.
        QSaveFile s(src);
        s.open(QIODevice::WriteOnly);
        s.write(kTaglibSource);
        s.commit();
        // pkg-config supplies the compiler and linker flags; if it fails, the empty path tells
        // callers to skip TagLib checks.
        const auto pc = testsupport::run(
            QStringLiteral("pkg-config"),
            {QStringLiteral("--cflags"), QStringLiteral("--libs"), QStringLiteral("taglib")});
        if (pc.exitCode != 0) {
            failure = QStringLiteral("pkg-config taglib failed (libtag1-dev missing?)");
            *why = failure;
            return {};
        }
        // The compiler writes to a name carrying this process's id, and only a finished binary is
        // renamed to the shared name.
        const QString tmp = bin + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        QStringList args = {QStringLiteral("-std=c++17"), QStringLiteral("-O1"), src,
                            QStringLiteral("-o"), tmp};
        // simplified() collapses runs of whitespace and newlines, so splitting on single spaces
        // yields one flag per argument.
        args += QString::fromUtf8(pc.out).simplified().split(QLatin1Char(' '));
        const auto cc = testsupport::run(QStringLiteral("c++"), args);
        // If compiling or renaming fails, the temporary file is removed. A binary already at the
        // shared path is still used, and only its absence counts as failure.
        if (cc.exitCode != 0 || !QFile::rename(tmp, bin)) {
            QFile::remove(tmp);
            if (!QFileInfo::exists(bin)) {
                failure = QStringLiteral("could not build the TagLib helper: ") +
                          QString::fromUtf8(cc.err);
                *why = failure;
                return {};
            }
        }
    }
    path = bin;
    return path;
}

// Runs the helper in read mode and splits each output line at its first tab into key and value.
// Lines with no tab or a leading tab are skipped. QMultiMap keeps repeated keys such as COMM and
// APIC.
QMultiMap<QString, QString> taglibRead(const QString& tool, const QString& file) {
    const auto r = testsupport::run(tool, {QStringLiteral("read"), file});
    QMultiMap<QString, QString> m;
    // A non-zero exit, such as 3 for a file without an ID3v2 tag, fails the test but still returns
    // whatever was printed.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    for (const QString& l : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        const qsizetype tab = l.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            m.insert(l.left(tab), l.mid(tab + 1));
    }
    return m;
}

// Output that is not a JSON object gives an empty object, so later lookups fail as mismatches
// rather than crashing.
QJsonObject mutagenDump(const QString& file) {
    const auto r = testsupport::run(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"), QString::fromUtf8(kMutagenDump), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

// The same xor-then-multiply hash as fnv in kTaglibSource, so the value on the helper's APIC line
// can be compared with the source image.
quint64 fnv(const QByteArray& b) {
    quint64 h = 1469598103934665603ULL;
    for (char c : b) {
        h ^= uint8_t(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// Lower-case hex SHA-256, the same form as hexdigest in the mutagen dump.
QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

QByteArray syncsafe(uint32_t n) {
    QByteArray b;
    b.append(char((n >> 21) & 0x7F))
        .append(char((n >> 14) & 0x7F))
        .append(char((n >> 7) & 0x7F))
        .append(char(n & 0x7F));
    return b;
}

// SetUp skips unless lame and the mutagen module are present. It encodes one tone at 128 kbit/s
// into base.mp3, which copy hands to every case. audio_ holds that whole file, and each write must
// keep it as the file's tail. It also writes two small image files.
class Mp3Crosscheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::haveProgram(QStringLiteral("lame")))
            GTEST_SKIP() << "lame missing";
        const auto r = testsupport::run(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import mutagen")});
        if (r.exitCode != 0)
            GTEST_SKIP() << "python3-mutagen missing";
        // One encoded tone, copied for every case.
        const QString wav = dir_.filePath(QStringLiteral("t.wav"));
        ASSERT_TRUE(testsupport::makeTone(wav, 3, 440, 44100, 2));
        base_ = dir_.filePath(QStringLiteral("base.mp3"));
        ASSERT_EQ(testsupport::run(QStringLiteral("lame"),
                                   {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                    QStringLiteral("128"), wav, base_})
                      .exitCode,
                  0);
        audio_ = readAll(base_);
        front_ = dir_.filePath(QStringLiteral("front.jpg"));
        back_ = dir_.filePath(QStringLiteral("back.png"));
        QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
        for (int i = 0; i < 3000; ++i)
            jpeg.append(char(i * 31));
        QFile fj(front_);
        fj.open(QIODevice::WriteOnly);
        fj.write(jpeg);
        QFile fp(back_);
        fp.open(QIODevice::WriteOnly);
        fp.write(QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(500, 'p'));
    }
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QString copy(const QString& name) {
        const QString p = dir_.filePath(name);
        QFile::remove(p);
        QFile::copy(base_, p);
        return p;
    }
    QTemporaryDir dir_;
    QString base_, front_, back_;
    QByteArray audio_;
};

// Field names as used by writeTagFieldSet and readTagFieldSet and by the helper scripts. Several
// values have characters outside Latin-1, so they need a Unicode encoding.
const QMap<QString, QString> kValues = {
    {QStringLiteral("title"), QStringLiteral("Title \u00c4\u00f6 \u2603 \u65e5\u672c")},
    {QStringLiteral("artist"), QStringLiteral("Artist Caf\u00e9")},
    {QStringLiteral("albumartist"), QStringLiteral("Band \u0141")},
    {QStringLiteral("album"), QStringLiteral("Album")},
    {QStringLiteral("year"), QStringLiteral("1999")},
    {QStringLiteral("track"), QStringLiteral("7")},
    {QStringLiteral("genre"), QStringLiteral("Rock")},
    {QStringLiteral("comment"), QStringLiteral("Comment \u20ac")},
    {QStringLiteral("composer"), QStringLiteral("Composer")},
    {QStringLiteral("copyright"), QStringLiteral("(c) 2000")},
};

} // namespace

TEST_F(Mp3Crosscheck, WhatWeWriteMutagenAndTaglibRead) {
    QString why;
    // Mutagen checks always run. TagLib checks run only when the helper built, and the skip is
    // reported after the loop so mutagen results still count.
    const QString tool = taglibTool(&why);
    // A file without a tag gets 2.3; a 2.4 tag (made by mutagen) stays 2.4; a 2.2 tag stays.
    struct Case {
        const char* name;
        int start; // 0 none, 4 mutagen 2.4, 2 hand-made 2.2
        int expectVersion;
    } cases[] = {{"new", 0, 3}, {"kept24", 4, 4}, {"kept22", 2, 2}};
    for (const Case& c : cases) {
        const QString p = copy(QStringLiteral("%1.mp3").arg(c.name));
        if (c.start == 4) {
            ASSERT_EQ(testsupport::run(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("from mutagen.id3 import ID3, TIT2\n"
                                                       "t=ID3(); t.add(TIT2(encoding=3, "
                                                       "text='old')); t.save(__import__('sys')"
                                                       ".argv[1], v2_version=4)"),
                                        p})
                          .exitCode,
                      0);
        } else if (c.start == 2) {
            // A 2.2 TT2 frame with 3-byte size 4 (encoding 0 and "old"). The tag size counts the
            // 100 padding bytes that follow.
            const QByteArray f = QByteArray("TT2\0\0\x04\0old", 10);
            QFile out(p);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(QByteArray("ID3\x02\x00\x00", 6) + syncsafe(f.size() + 100) + f +
                      QByteArray(100, '\0') + audio_);
        }
        // One request sets every field in kValues and one front cover.
        TagWriteRequest req;
        req.set = kValues;
        TagPicture pic;
        pic.mime = QStringLiteral("image/jpeg");
        pic.type = 3;
        pic.description = QStringLiteral("Front");
        pic.data = readAll(front_);
        req.cover = pic;
        QString error;
        ASSERT_TRUE(writeTagFieldSet(p, req, &error)) << error.toStdString();
        const QByteArray written = readAll(p);
        // Whether the tag is written in place or rewritten, the encoded audio must stay as the
        // file's tail.
        EXPECT_TRUE(written.endsWith(audio_)) << c.name;

        const QJsonObject m = mutagenDump(p);
        EXPECT_EQ(m.value(QStringLiteral("version")).toInt(), c.expectVersion) << c.name;
        const QJsonObject text = m.value(QStringLiteral("text")).toObject();
        auto mt = [&](const char* id) { return text.value(QLatin1String(id)).toString(); };
        EXPECT_EQ(mt("TIT2"), kValues["title"]) << c.name;
        EXPECT_EQ(mt("TPE1"), kValues["artist"]);
        EXPECT_EQ(mt("TPE2"), kValues["albumartist"]);
        EXPECT_EQ(mt("TALB"), kValues["album"]);
        EXPECT_EQ(mt(c.expectVersion == 4 ? "TDRC" : "TYER"), kValues["year"]) << c.name;
        EXPECT_EQ(mt("TRCK"), kValues["track"]);
        // The genre is stored in the "(index)name" form that the tag's genre rule produces.
        EXPECT_EQ(mt("TCON"), QStringLiteral("(17)Rock"));
        EXPECT_EQ(mt("TCOM"), kValues["composer"]);
        EXPECT_EQ(mt("TCOP"), kValues["copyright"]);
        const QJsonArray comments = m.value(QStringLiteral("comments")).toArray();
        // Only one comment is expected, in English, carrying the standard comment text.
        ASSERT_EQ(comments.size(), 1) << c.name;
        EXPECT_EQ(comments[0].toArray()[0].toString(), QStringLiteral("eng"));
        EXPECT_EQ(comments[0].toArray()[2].toString(), kValues["comment"]);
        // Pictures are checked only above 2.2, because the dump collects frames named APIC and a
        // 2.2 picture frame is named PIC.
        if (c.expectVersion != 2) {
            const QJsonArray pics = m.value(QStringLiteral("pictures")).toArray();
            ASSERT_EQ(pics.size(), 1) << c.name;
            EXPECT_EQ(pics[0].toArray()[0].toString(), QStringLiteral("image/jpeg"));
            EXPECT_EQ(pics[0].toArray()[1].toInt(), 3);
            EXPECT_EQ(pics[0].toArray()[2].toString(), QStringLiteral("Front"));
            EXPECT_EQ(pics[0].toArray()[3].toString(), sha(pic.data));
        }

        // Without the helper, the remaining checks for this case are skipped, not failed.
        if (tool.isEmpty())
            continue;
        const auto t = taglibRead(tool, p);
        EXPECT_EQ(t.value(QStringLiteral("version")).toInt(), c.expectVersion) << c.name;
        EXPECT_EQ(t.value(QStringLiteral("title")), kValues["title"]) << c.name;
        EXPECT_EQ(t.value(QStringLiteral("artist")), kValues["artist"]);
        EXPECT_EQ(t.value(QStringLiteral("TPE2")), kValues["albumartist"]);
        EXPECT_EQ(t.value(QStringLiteral("album")), kValues["album"]);
        EXPECT_EQ(t.value(QStringLiteral("year")), kValues["year"]);
        EXPECT_EQ(t.value(QStringLiteral("track")), kValues["track"]);
        EXPECT_EQ(t.value(QStringLiteral("genre")), QStringLiteral("Rock"));
        EXPECT_EQ(t.value(QStringLiteral("comment")), kValues["comment"]);
        EXPECT_EQ(t.value(QStringLiteral("TCOM")), kValues["composer"]);
        EXPECT_EQ(t.value(QStringLiteral("TCOP")), kValues["copyright"]);
        // The helper prints MIME, type, description, size and the lower-case hex hash. arg(fnv, 0,
        // 16) gives the same unpadded hex as %llx.
        if (c.expectVersion != 2) {
            EXPECT_EQ(t.value(QStringLiteral("APIC")), QStringLiteral("image/jpeg|3|Front|%1|%2")
                                                           .arg(pic.data.size())
                                                           .arg(fnv(pic.data), 0, 16));
        }
    }
    // The skip comes after all cases, so mutagen failures above are still reported.
    if (tool.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

TEST_F(Mp3Crosscheck, WhatMutagenWritesWeReadAsMutagenDoes) {
    for (int version : {3, 4}) {
        for (int enc : {0, 1, 3}) {
            if (enc == 0)
                continue; // Latin-1 cannot hold the test values; covered by the other writers
            // Each version and encoding pair gets its own copy of the base file.
            const QString p = copy(QStringLiteral("m%1%2.mp3").arg(version).arg(enc));
            QStringList args = {QStringLiteral("-c"), QString::fromUtf8(kMutagenWrite), p,
                                QString::number(version), QString::number(enc)};
            // Every value is passed as key=value, matching the split in kMutagenWrite.
            for (auto it = kValues.begin(); it != kValues.end(); ++it)
                args << it.key() + QLatin1Char('=') + it.value();
            args << QStringLiteral("front=") + front_ << QStringLiteral("back=") + back_;
            const auto r = testsupport::run(QStringLiteral("/usr/bin/python3"), args);
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();

            TagFieldSet s;
            QString error;
            // readTagFieldSet must return every field exactly as mutagen was given it, whichever
            // encoding it stored.
            ASSERT_TRUE(readTagFieldSet(p, &s, &error)) << error.toStdString();
            for (auto it = kValues.begin(); it != kValues.end(); ++it)
                EXPECT_EQ(s.fields.value(it.key()), it.value())
                    << version << "/" << enc << " " << it.key().toStdString();
            // mutagen orders frames its own way; match the pictures by type.
            ASSERT_EQ(s.pictures.size(), 2);
            // The front picture is found by type 3, so the check does not depend on frame order.
            const bool frontFirst = s.pictures[0].type == 3;
            const TagPicture& front = s.pictures[frontFirst ? 0 : 1];
            const TagPicture& back = s.pictures[frontFirst ? 1 : 0];
            EXPECT_EQ(front.data, readAll(front_));
            EXPECT_EQ(front.description, QStringLiteral("front \u2603"));
            EXPECT_EQ(front.mime, QStringLiteral("image/jpeg"));
            EXPECT_EQ(back.type, 4);
            EXPECT_EQ(back.data, readAll(back_));
            EXPECT_EQ(back.mime, QStringLiteral("image/png"));
            EXPECT_TRUE(readAll(p).endsWith(audio_));
        }
    }
}

// The helper writes with UTF-8 as TagLib's default text encoding, keeps only an ID3v2 tag, and
// saves as 2.3 or 2.4 from the version argument.
TEST_F(Mp3Crosscheck, WhatTaglibWritesWeRead) {
    QString why;
    const QString tool = taglibTool(&why);
    if (tool.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (int version : {3, 4}) {
        const QString p = copy(QStringLiteral("tl%1.mp3").arg(version));
        QStringList args = {QStringLiteral("write"), p, QString::number(version)};
        for (auto it = kValues.begin(); it != kValues.end(); ++it) {
            // The helper sets these three frames by identifier, so their keys are renamed; all
            // other keys pass through unchanged.
            static const QMap<QString, QString> ids = {
                {QStringLiteral("albumartist"), QStringLiteral("TPE2")},
                {QStringLiteral("composer"), QStringLiteral("TCOM")},
                {QStringLiteral("copyright"), QStringLiteral("TCOP")}};
            args << ids.value(it.key(), it.key()) + QLatin1Char('=') + it.value();
        }
        args << QStringLiteral("front=") + front_ << QStringLiteral("picdesc=Cover \u2603");
        const auto r = testsupport::run(tool, args);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        TagFieldSet s;
        QString error;
        ASSERT_TRUE(readTagFieldSet(p, &s, &error)) << error.toStdString();
        for (auto it = kValues.begin(); it != kValues.end(); ++it)
            EXPECT_EQ(s.fields.value(it.key()), it.value())
                << version << " " << it.key().toStdString();
        ASSERT_EQ(s.pictures.size(), 1);
        EXPECT_EQ(s.pictures[0].data, readAll(front_));
        EXPECT_EQ(s.pictures[0].description, QStringLiteral("Cover \u2603"));
        EXPECT_TRUE(readAll(p).endsWith(audio_));
        // TagLib's MPEG properties and ours describe the same stream.
        const auto t = taglibRead(tool, p);
        // TagLib reports length in milliseconds; it is converted to seconds and must agree within
        // 0.03 s.
        EXPECT_NEAR(s.durationSeconds, t.value(QStringLiteral("length")).toDouble() / 1000, 0.03);
        // TagLib averages from the encoder's "Info" header; the header bitrate is ours.
        EXPECT_NEAR(s.bitrateKbps, t.value(QStringLiteral("bitrate")).toInt(), 1);
    }
}

TEST_F(Mp3Crosscheck, HandMadeLayoutsReadAsMutagenReadsThem) {
    // Layouts mutagen reads but does not write: 2.2, unsynchronisation, extended headers,
    // 2.4 per-frame unsynchronisation with data-length indicators, UTF-16 big-endian.
    auto f3 = [](const char* id, const QByteArray& c) {
        const uint32_t n = uint32_t(c.size());
        QByteArray b(id);
        b.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        return b.append(2, '\0').append(c);
    };
    // Encoding 1 with a little-endian mark, then three UTF-16LE characters. These include FF 00,
    // which unsynchronisation changes.
    const QByteArray title = QByteArray("\x01\xFF\xFE", 3) +
                             QByteArray("\xff\x00\xe9\x00\x03\x26", 6); // "ÿé☃" little-endian
    // Encoding 2: UTF-16 big-endian with no byte-order mark.
    const QByteArray artistBe = QByteArray("\x02\x00\x41\x26\x03", 5);  // "A☃" big-endian
    struct Case {
        const char* name;
        QByteArray tag;
        QString title, artist;
    };
    QList<Case> cases;
    {
        // 2.2 frames with 3-byte sizes. TT2 has size 4 (encoding 0 and "abc"). TP1 has size 5
        // (encoding 1, mark, and "A" as one little-endian unit).
        const QByteArray frames =
            QByteArray("TT2\0\0\x04\0abc", 10) + QByteArray("TP1\0\0\x05\x01\xFF\xFE"
                                                            "A\0",
                                                            11);
        cases.append({"v22", QByteArray("ID3\x02\0\0", 6) + syncsafe(frames.size()) + frames,
                      QStringLiteral("abc"), QStringLiteral("A")});
    }
    {
        const QByteArray frames = f3("TIT2", title) + f3("TPE1", artistBe);
        QByteArray unsynced;
        UnSyncStream(frames, &unsynced);
        // Whole-tag unsynchronisation, flag 0x80. The tag size counts the bytes after zeros were
        // inserted.
        cases.append({"v23unsync",
                      QByteArray("ID3\x03\0\x80", 6) + syncsafe(unsynced.size()) + unsynced,
                      QStringLiteral("\u00ff\u00e9\u2603"), QStringLiteral("A\u2603")});
    }
    {
        // A 2.3 extended header with flag 0x40. Its 4-byte size of 6 leaves out the size field
        // itself, and the six bytes that follow are zero. 20 zero bytes of padding come after the
        // title frame, and no artist frame is present.
        const QByteArray ext = QByteArray("\0\0\0\x06\0\0\0\0\0\0", 10);
        const QByteArray frames = f3("TIT2", QByteArray("\0x", 2)) + QByteArray(20, '\0');
        cases.append(
            {"v23ext",
             QByteArray("ID3\x03\0\x40", 6) + syncsafe(ext.size() + frames.size()) + ext + frames,
             QStringLiteral("x"), QString()});
    }
    {
        // A 2.4 extended header with syncsafe size 6, one flag byte and no flags set.
        const QByteArray ext = QByteArray("\0\0\0\x06\x01\0", 6);
        const QByteArray text = QByteArray("\x00\xff\xfb", 3); // "ÿû", needs unsynchronising
        // The content starts with a data-length indicator, the syncsafe decoded size 3, and is
        // then unsynchronised as a whole. Frame flags 0x03 mark both, and the frame size counts
        // the unsynchronised bytes.
        QByteArray content = syncsafe(text.size()) + text;
        QByteArray unsynced;
        UnSyncStream(content, &unsynced);
        const QByteArray frame =
            QByteArray("TIT2") + syncsafe(unsynced.size()) + QByteArray("\0\x03", 2) + unsynced;
        // The tag size covers the extended header, the frame and 10 padding bytes.
        cases.append({"v24ext",
                      QByteArray("ID3\x04\0\x40", 6) + syncsafe(ext.size() + frame.size() + 10) +
                          ext + frame + QByteArray(10, '\0'),
                      QStringLiteral("\u00ff\u00fb"), QString()});
    }
    for (const Case& c : cases) {
        const QString p = copy(QStringLiteral("%1.mp3").arg(c.name));
        QFile out(p);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(c.tag + audio_);
        out.close();
        TID3v2Tag t;
        // Both our reader and mutagen must read the same title and artist from each layout.
        EXPECT_EQ(t.ReadFromFile(p), MP3ERR_None) << c.name;
        EXPECT_EQ(t.GetTitle(), c.title) << c.name;
        EXPECT_EQ(t.GetArtist(), c.artist) << c.name;
        const QJsonObject text = mutagenDump(p).value(QStringLiteral("text")).toObject();
        EXPECT_EQ(text.value(QStringLiteral("TIT2")).toString(), c.title) << c.name;
        EXPECT_EQ(text.value(QStringLiteral("TPE1")).toString(), c.artist) << c.name;
    }
}
