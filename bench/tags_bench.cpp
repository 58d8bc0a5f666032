// Reading tags with a cover: ours against TagLib, both in this process, on the same files.
// Every format (MP3, FLAC, Ogg Vorbis, Opus, WMA) with a small (about 58 KB) and a large
// (about 10 MB) cover. The covers are real JPEGs made by ffmpeg and embedded by mutagen, so
// neither reader reads files its own writer made. Each side reads the fields, the pictures
// and the length and bitrate, as the tag panel needs them.
// usage: bench_tags [ROUNDS [FORMAT...]]   (FORMAT: mp3 flac ogg opus wma; default all)
#include "BenchHarness.h"
#include "tags/TagFields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>

namespace {

// Embeds cover.jpg into each file given, the way taggers commonly do for each format.
const char* const kEmbed = R"PY(
import base64, struct, sys
from mutagen.asf import ASF, ASFByteArrayAttribute
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TIT2, TPE1
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
cover = open(sys.argv[1], "rb").read()
def picture():
    p = Picture()
    p.type, p.mime, p.desc, p.data = 3, "image/jpeg", "cover", cover
    return p
for f in sys.argv[2:]:
    if f.endswith(".mp3"):
        t = ID3()
        t.add(TIT2(encoding=3, text="Bench title"))
        t.add(TPE1(encoding=3, text="Someone"))
        t.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="cover", data=cover))
        t.save(f)
    elif f.endswith(".flac"):
        a = FLAC(f)
        a["title"], a["artist"] = "Bench title", "Someone"
        a.add_picture(picture())
        a.save()
    elif f.endswith(".ogg") or f.endswith(".opus"):
        a = OggVorbis(f) if f.endswith(".ogg") else OggOpus(f)
        a["title"], a["artist"] = "Bench title", "Someone"
        a["metadata_block_picture"] = [base64.b64encode(picture().write()).decode("ascii")]
        a.save()
    elif f.endswith(".wma"):
        a = ASF(f)
        a["Title"], a["Author"] = "Bench title", "Someone"
        mime, desc = "image/jpeg".encode("utf-16-le") + b"\0\0", "cover".encode("utf-16-le") + b"\0\0"
        value = struct.pack("<BI", 3, len(cover)) + mime + desc + cover
        a["WM/Picture"] = [ASFByteArrayAttribute(value)]
        a.save()
)PY";

// Waits up to ten minutes for the program; a timeout, a crash or a non-zero exit prints the
// command line and its standard error and returns false, and main then stops with status 1.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(args.join(' ')),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Prepends the options that stop ffmpeg from reading the terminal, limit its log to errors and let
// it overwrite outputs.
bool ffmpeg(const QStringList& args) {
    return run(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
}

// One format under test: its display name, the extension that also picks the script's branch and
// matches the command-line filter, the encoder options, and the TagLib reader timed against ours.
struct Format {
    const char* name;
    const char* ext;
    QStringList codec;
    size_t (*taglib)(const char* path);
};

// Sums the length in milliseconds, the ID3v2 title and artist lengths and each APIC picture's
// size; the length term is 0 when TagLib finds no audio properties.
size_t taglibMp3(const char* path) {
    TagLib::MPEG::File file(path, true, TagLib::AudioProperties::Average);
    size_t n = file.audioProperties() ? size_t(file.audioProperties()->lengthInMilliseconds()) : 0;
    if (TagLib::ID3v2::Tag* t = file.ID3v2Tag()) {
        n += t->title().size() + t->artist().size();
        for (auto* f : t->frameListMap()["APIC"])
            n += static_cast<TagLib::ID3v2::AttachedPictureFrame*>(f)->picture().size();
    }
    return n;
}

// The same sum for FLAC: title length, length in milliseconds and the size of each picture block.
size_t taglibFlac(const char* path) {
    TagLib::FLAC::File file(path, true, TagLib::AudioProperties::Average);
    size_t n = file.tag()->title().size() + size_t(file.audioProperties()->lengthInMilliseconds());
    for (auto* p : file.pictureList())
        n += p->data().size();
    return n;
}

// Shared by Ogg Vorbis and Opus, whose pictures come from the comment block's picture list; File
// picks the TagLib class.
template <class File> size_t taglibXiph(const char* path) {
    File file(path, true, TagLib::AudioProperties::Average);
    size_t n = file.tag()->title().size() + size_t(file.audioProperties()->lengthInMilliseconds());
    for (auto* p : file.tag()->pictureList())
        n += p->data().size();
    return n;
}

// Pictures come from the WM/Picture attribute the script writes; each value is converted to a
// picture and its size added.
size_t taglibWma(const char* path) {
    TagLib::ASF::File file(path, true, TagLib::AudioProperties::Average);
    size_t n = file.tag()->title().size() + size_t(file.audioProperties()->lengthInMilliseconds());
    const auto& map = file.tag()->attributeListMap();
    if (map.contains("WM/Picture"))
        for (const auto& a : map["WM/Picture"])
            n += a.toPicture().picture().size();
    return n;
}

// Our side's sum: title length plus bitrate in kbps plus picture bytes; a read error is printed,
// and whatever the set holds is still counted.
size_t ours(const QString& path) {
    TagFieldSet s;
    QString error;
    if (!readTagFieldSet(path, &s, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    size_t n = size_t(s.fields.value(QStringLiteral("title")).size()) + size_t(s.bitrateKbps);
    for (const TagPicture& p : s.pictures)
        n += size_t(p.data.size());
    return n;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // At least seven rounds; a smaller or unparsable count becomes seven.
    const int rounds = argc > 1 ? std::max(7, std::atoi(argv[1])) : 7;
    QStringList only;
    for (int i = 2; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    // The embedding script is saved in the temporary directory and later run by python3 once per
    // batch of files.
    QFile script(d + QStringLiteral("embed.py"));
    if (!script.open(QIODevice::WriteOnly) || script.write(kEmbed) < 0)
        return 1;
    script.close();
    // A photo-like test picture for the small cover; colour noise at the highest quality
    // makes a large one.
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=830x830", "-frames:v", "1", "-q:v", "2",
                 d + "small.jpg"}) ||
        !ffmpeg({"-f", "lavfi", "-i",
                 "nullsrc=s=3050x3050,geq=lum='random(1)*255':cb='random(2)*255':cr='random(3)*"
                 "255'",
                 "-frames:v", "1", "-q:v", "1", d + "large.jpg"}))
        return 1;
    // Each encoder must exist in the local ffmpeg; a failed encode ends the program with status 1.
    const Format formats[] = {
        {"MP3", "mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, taglibMp3},
        {"FLAC", "flac", {"-c:a", "flac"}, taglibFlac},
        {"Ogg Vorbis", "ogg", {"-c:a", "libvorbis"}, taglibXiph<TagLib::Ogg::Vorbis::File>},
        {"Opus", "opus", {"-c:a", "libopus"}, taglibXiph<TagLib::Ogg::Opus::File>},
        {"WMA", "wma", {"-c:a", "wmav2"}, taglibWma},
    };
    struct Cover {
        const char* name;
        const char* file;
        int files; // per round, so that a round lasts long enough to time
    };
    // The large cover gets 10 files a round against 200 for the small one.
    const Cover covers[] = {{"small cover", "small.jpg", 200}, {"large cover", "large.jpg", 10}};
    std::printf("covers: small %lld bytes, large %lld bytes\n",
                static_cast<long long>(QFile(d + "small.jpg").size()),
                static_cast<long long>(QFile(d + "large.jpg").size()));
    for (const Format& f : formats) {
        // Extra arguments name extensions to keep: `bench_tags 9 flac opus` times only FLAC and
        // Opus, nine rounds each.
        if (!only.isEmpty() && !only.contains(QLatin1String(f.ext)))
            continue;
        const QString src = d + QStringLiteral("tone.") + QLatin1String(f.ext);
        // A 30-second stereo sine in this format; every test file of the format is a copy of it.
        if (!ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-ac", "2"} +
                    f.codec + QStringList{src}))
            return 1;
        for (const Cover& c : covers) {
            // One directory per format and cover, such as flac-large.jpg, so the two batches never
            // share files.
            const QString sub = d + QLatin1String(f.ext) + QLatin1Char('-') + QLatin1String(c.file);
            QDir().mkpath(sub);
            QStringList files;
            for (int i = 0; i < c.files; ++i) {
                files << sub + QStringLiteral("/%1.").arg(i) + QLatin1String(f.ext);
                QFile::copy(src, files.last());
            }
            // The copies stay untagged until this single python3 run adds two text fields and the
            // cover to all of them.
            if (!run(QStringLiteral("/usr/bin/python3"),
                     QStringList{script.fileName(), d + QLatin1String(c.file)} + files))
                return 1;
            // TagLib takes local 8-bit paths, so they are encoded once here and the conversion
            // stays out of its timed loop.
            std::vector<QByteArray> native;
            for (const QString& p : files)
                native.push_back(QFile::encodeName(p));
            // The sums grow over every round and serve only the zero test after the comparison.
            size_t sumTaglib = 0, sumOurs = 0;
            // Both lambdas read every file of the batch in this same process, so each side meets
            // the same files and page cache.
            bench::compare(
                QStringLiteral("%1, %2, %3 files").arg(f.name, c.name).arg(c.files).toStdString(),
                {{"TagLib",
                  [&] {
                      for (const QByteArray& p : native)
                          sumTaglib += f.taglib(p.constData());
                  }},
                 {"ours",
                  [&] {
                      for (const QString& p : files)
                          sumOurs += ours(p);
                  }}},
                rounds);
            // A zero sum means every read by that side returned nothing, as a reader finding no
            // tag in any file would.
            if (sumTaglib == 0 || sumOurs == 0)
                std::printf("  (a side read nothing)\n");
        }
    }
    return 0;
}
