// Reads FLAC, Ogg and WMA files with covers through our readers and through TagLib in the
// same run and prints the time ratios (ours / TagLib; below 1 is faster).
#include "tags/TagFields.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/vorbisfile.h>

namespace {

// Runs ffmpeg with up to two minutes to finish; a timeout or non-zero exit returns false without
// showing its output.
bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// Makes n copies of src named 0.ext to n-1.ext in dir and returns their paths.
QStringList copies(const QString& src, const QString& dir, const QString& ext, int n) {
    QStringList files;
    for (int i = 0; i < n; ++i) {
        const QString f = QStringLiteral("%1/%2.%3").arg(dir).arg(i).arg(ext);
        QFile::copy(src, f);
        files << f;
    }
    return files;
}

// Wall time in milliseconds to read every file once through read; a zero sum of all results prints
// the note, though titles count toward that sum too.
double timeIt(const QStringList& files, const std::function<size_t(const QString&)>& read) {
    QElapsedTimer t;
    t.start();
    size_t sum = 0;
    for (const QString& f : files)
        sum += read(f);
    const double ms = t.nsecsElapsed() / 1e6;
    if (sum == 0)
        std::printf("  (no picture bytes read)\n");
    return ms;
}

// Title length plus picture bytes, the same measure as each TagLib reader below; the error text is
// not looked at.
size_t ours(const QString& f) {
    TagFieldSet s;
    QString err;
    readTagFieldSet(f, &s, &err);
    size_t n = s.fields.value(QStringLiteral("title")).size();
    for (const TagPicture& p : s.pictures)
        n += size_t(p.data.size());
    return n;
}

// Uses TagLib's default constructor arguments and sums the title length and each picture block's
// size.
size_t taglibFlac(const QString& f) {
    TagLib::FLAC::File file(QFile::encodeName(f).constData());
    size_t n = file.tag()->title().size();
    for (auto* p : file.pictureList())
        n += p->data().size();
    return n;
}

size_t taglibOgg(const QString& f) {
    TagLib::Ogg::Vorbis::File file(QFile::encodeName(f).constData());
    size_t n = file.tag()->title().size();
    for (auto* p : file.tag()->pictureList())
        n += p->data().size();
    return n;
}

// Pictures sit in the WM/Picture attribute list and are converted one value at a time.
size_t taglibWma(const QString& f) {
    TagLib::ASF::File file(QFile::encodeName(f).constData());
    size_t n = file.tag()->title().size();
    const auto& map = file.tag()->attributeListMap();
    if (map.contains("WM/Picture"))
        for (const auto& a : map["WM/Picture"])
            n += a.toPicture().picture().size();
    return n;
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString d = dir.path();
    // A 500x500 cover as the tag panel would embed it.
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=500x500:duration=1", "-frames:v", "1",
                 d + "/cover.jpg"}))
        return 1;
    // Inputs used for FLAC only: a 2-second tone with the cover mapped in as an attached picture,
    // plus title and artist tags.
    const QStringList tone = {"-f",
                              "lavfi",
                              "-i",
                              "sine=duration=2",
                              "-i",
                              d + "/cover.jpg",
                              "-map",
                              "0:a",
                              "-map",
                              "1:v",
                              "-disposition:v",
                              "attached_pic",
                              "-metadata",
                              "title=Bench title",
                              "-metadata",
                              "artist=Someone"};
    // Only the FLAC source gets its cover from ffmpeg; the Ogg source has just a title and the WMA
    // source no tags yet.
    if (!ffmpeg(tone + QStringList{"-c:v", "copy", d + "/src.flac"}) ||
        !ffmpeg({"-f", "lavfi", "-i", "sine=duration=2", "-metadata", "title=Bench title",
                 d + "/src.ogg"}) ||
        !ffmpeg({"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "wmav2", d + "/src.wma"}))
        return 1;
    // Ogg and WMA covers are added by our writer (ffmpeg does not embed them there).
    QFile cover(d + "/cover.jpg");
    cover.open(QIODevice::ReadOnly);
    TagWriteRequest req;
    req.set = {{QStringLiteral("title"), QStringLiteral("Bench title")}};
    req.cover = TagPicture{QStringLiteral("image/jpeg"), 3, QString(), cover.readAll()};
    QString err;
    // Our writer puts the same title and cover bytes into the Ogg and WMA sources; a failure
    // prints the error and exits with status 1.
    if (!writeTagFieldSet(d + "/src.ogg", req, &err) ||
        !writeTagFieldSet(d + "/src.wma", req, &err)) {
        std::printf("%s\n", qPrintable(err));
        return 1;
    }
    // One format: its extension, how many copies to read and the TagLib reader to time against
    // ours.
    struct Case {
        const char* name;
        QString ext;
        int count;
        size_t (*taglib)(const QString&);
    };
    const Case cases[] = {{"FLAC", "flac", 1000, taglibFlac},
                          {"Ogg", "ogg", 1000, taglibOgg},
                          {"WMA", "wma", 300, taglibWma}};
    std::printf("cover %lld bytes\n", static_cast<long long>(cover.size()));
    for (const Case& c : cases) {
        const QString sub = d + "/" + c.ext;
        QDir().mkpath(sub);
        const QStringList files = copies(d + "/src." + c.ext, sub, c.ext, c.count);
        // The later ours pass runs on files this untimed pass already touched, and TagLib follows
        // on the same files.
        timeIt(files, ours); // warm the page cache
        const double a = timeIt(files, ours);
        const double b = timeIt(files, c.taglib);
        // The ratio comes from one pass of each: 120 ms against 150 ms prints 0.80.
        std::printf("%-4s %4d files: ours %8.1f ms, TagLib %8.1f ms, ratio ours/TagLib %.2f\n",
                    c.name, c.count, a, b, a / b);
    }
    return 0;
}
