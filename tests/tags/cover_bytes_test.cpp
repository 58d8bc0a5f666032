// Pictures embedded by mutagen, in every format and in the shapes that take other roads
// through our readers (small and large, ID3v2.3 and 2.4, the two WMA attribute objects),
// come back byte for byte what mutagen reads from the same file.
#include "support/TestSupport.h"
#include "tags/CoverArt.h"
#include "tags/TagFields.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::python3;

namespace {

// argv: cover file, audio file, shape. Embeds the cover (type 3) with a second, different
// picture (type 4) and prints "type:SHA-256" of each picture as mutagen reads it back, in
// the order of the types (the order in the file is the writer's business).
const char* const kEmbedAndRead = R"PY(
import base64, hashlib, struct, sys
from mutagen.asf import ASF, ASFByteArrayAttribute
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
cover = open(sys.argv[1], "rb").read()
f, shape = sys.argv[2], sys.argv[3]
other = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 8
def picture(data, kind):
    p = Picture()
    p.type, p.mime, p.desc, p.data = kind, "image/jpeg", "front", data
    return p
if f.endswith(".mp3"):
    t = ID3()
    t.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="front", data=cover))
    t.add(APIC(encoding=0, mime="image/jpeg", type=4, desc="back", data=other))
    t.save(f, v2_version=int(shape))
    read = [(p.type, p.data) for p in ID3(f).getall("APIC")]
elif f.endswith(".flac"):
    a = FLAC(f)
    a.add_picture(picture(cover, 3))
    a.add_picture(picture(other, 4))
    a.save()
    read = [(p.type, p.data) for p in FLAC(f).pictures]
elif f.endswith(".ogg") or f.endswith(".opus"):
    kind = OggVorbis if f.endswith(".ogg") else OggOpus
    a = kind(f)
    a["metadata_block_picture"] = [base64.b64encode(picture(cover, 3).write()).decode(),
                                   base64.b64encode(picture(other, 4).write()).decode()]
    a.save()
    pictures = [Picture(base64.b64decode(v)) for v in kind(f)["metadata_block_picture"]]
    read = [(p.type, p.data) for p in pictures]
else:
    def value(data, kind):
        return (struct.pack("<BI", kind, len(data)) + "image/jpeg".encode("utf-16-le") +
                b"\0\0" + "front".encode("utf-16-le") + b"\0\0" + data)
    a = ASF(f)
    a["WM/Picture"] = [ASFByteArrayAttribute(value(cover, 3)), ASFByteArrayAttribute(value(other, 4))]
    a.save()
    values = [a.value for a in ASF(f)["WM/Picture"]]
    read = [(v[0], v[-struct.unpack("<I", v[1:5])[0]:]) for v in values]
print(" ".join("%d:%s" % (t, hashlib.sha256(d).hexdigest()) for t, d in sorted(read)))
)PY";

struct Shape {
    const char* ext;
    const char* shape; // ID3v2 version for MP3, else a label
    int coverSide;     // pixels; a side of 1000 gives a picture far over 64 KB
};

class CoverBytes : public ::testing::TestWithParam<Shape> {};

} // namespace

TEST_P(CoverBytes, FirstPictureIsWhatMutagenReads) {
    if (!testsupport::haveProgram(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg not installed";
    const Shape s = GetParam();
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    const QString cover = d + QStringLiteral("cover.jpg");
    const QString audio = d + QStringLiteral("a.") + QLatin1String(s.ext);
    ASSERT_EQ(testsupport::run(QStringLiteral("ffmpeg"),
                               {"-v", "error", "-y", "-f", "lavfi", "-i",
                                QStringLiteral("testsrc2=size=%1x%1").arg(s.coverSide), "-frames:v",
                                "1", "-q:v", "2", cover})
                  .exitCode,
              0);
    ASSERT_TRUE(testsupport::makeTone(audio, 1.0));
    const QString theirs =
        python3(QLatin1String(kEmbedAndRead), {cover, audio, QLatin1String(s.shape)});
    const QByteArray jpeg = testsupport::readFile(cover);
    const auto sha = [](const QByteArray& b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
    };
    // mutagen wrote and read the cover itself unchanged.
    ASSERT_TRUE(theirs.startsWith(QStringLiteral("3:") + sha(jpeg))) << theirs.toStdString();

    TagFieldSet set;
    QString error;
    ASSERT_TRUE(readTagFieldSet(audio, &set, &error)) << error.toStdString();
    QMap<int, TagPicture> byType;
    for (const TagPicture& p : set.pictures) {
        EXPECT_EQ(p.mime, QStringLiteral("image/jpeg"));
        byType.insert(p.type, p);
    }
    ASSERT_EQ(set.pictures.size(), 2);
    QStringList ours;
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        ours << QStringLiteral("%1:%2").arg(it.key()).arg(sha(it.value().data));
    EXPECT_EQ(ours.join(QLatin1Char(' ')), theirs);
    // The panel shows the first picture in file order, read on its own road.
    EXPECT_TRUE(coverart::shownCoverBytes(audio) == set.pictures.first().data);
}

INSTANTIATE_TEST_SUITE_P(Formats, CoverBytes,
                         ::testing::Values(Shape{"mp3", "3", 200}, Shape{"mp3", "4", 1000},
                                           Shape{"mp3", "3", 1000}, Shape{"flac", "-", 1000},
                                           Shape{"ogg", "-", 1000}, Shape{"opus", "-", 200},
                                           Shape{"wma", "-", 200}, Shape{"wma", "-", 1000}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return std::string(i.param.ext) + "_" +
                                    (i.param.shape[0] == '-' ? "" : i.param.shape) + "_" +
                                    std::to_string(i.param.coverSide);
                         });
