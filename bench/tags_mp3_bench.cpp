// Reading the tags (with covers) and MPEG information of 1,000 generated MP3 files: ours
// against a small TagLib reader over the same files in the same run. Prints the ratio.
// The TagLib reader is built at run time against libtag, so only this benchmark needs it.
#include "tags/MpegTagFile.h"
#include "tags/TagFields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// A TagLib reader compiled at run time: it loads the newline-separated paths in argv[1], reads
// them all argv[2] times, and prints the least process CPU time of a round and a checksum of
// title, artist, album, genre, picture, length and bitrate.
const char* const kTaglibReader = R"CPP(
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
using namespace TagLib;
int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::ifstream list(argv[1]);
  for (std::string l; std::getline(list, l);) files.push_back(l);
  const int rounds = std::atoi(argv[2]);
  double best = 1e30;
  unsigned long long check = 0;
  for (int r = 0; r < rounds; ++r) {
    timespec a, b;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    for (const auto& f : files) {
      MPEG::File file(f.c_str(), true, AudioProperties::Average);
      ID3v2::Tag* t = file.ID3v2Tag();
      if (!t) continue;
      check += t->title().size() + t->artist().size() + t->album().size() + t->genre().size();
      for (auto* fr : t->frameListMap()["APIC"])
        check += static_cast<ID3v2::AttachedPictureFrame*>(fr)->picture().size();
      check += file.audioProperties()->lengthInMilliseconds() + file.audioProperties()->bitrate();
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    double s = (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9;
    if (s < best) best = s;
  }
  std::printf("%.6f %llu\n", best, check);
  return 0;
}
)CPP";

// Waits up to ten minutes; on failure it prints standard error and returns false, on success the
// captured standard output goes to out when one is given.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// Writes the reader's source, asks pkg-config for TagLib's compile and link flags and builds with
// c++ -O2; an empty string means some step failed.
QString buildTaglibReader(const QString& dir) {
    const QString src = dir + QStringLiteral("/taglib_reader.cpp");
    const QString bin = dir + QStringLiteral("/taglib_reader");
    QSaveFile s(src);
    if (!s.open(QIODevice::WriteOnly) || s.write(kTaglibReader) < 0 || !s.commit())
        return {};
    QByteArray flags;
    if (!run(QStringLiteral("pkg-config"),
             {QStringLiteral("--cflags"), QStringLiteral("--libs"), QStringLiteral("taglib")},
             &flags))
        return {};
    QStringList args = {QStringLiteral("-std=c++17"), QStringLiteral("-O2"), src,
                        QStringLiteral("-o"), bin};
    // simplified() collapses runs of whitespace and drops the trailing newline, so splitting on
    // single spaces gives one flag per argument.
    args += QString::fromUtf8(flags).simplified().split(QLatin1Char(' '));
    return run(QStringLiteral("c++"), args) ? bin : QString();
}

// Generates the files: one encoded tone, each copy with its own tag and a 60 KB cover.
QStringList makeFiles(const QString& dir, int count) {
    const QString wav = dir + QStringLiteral("/tone.wav");
    const QString base = dir + QStringLiteral("/base.mp3");
    // ffmpeg makes a 4-second stereo tone and lame encodes it once; each test file is a copy of
    // that MP3.
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
              QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
              QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"),
              QStringLiteral("-ac"), QStringLiteral("2"), wav}) ||
        !run(QStringLiteral("lame"),
             {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("4"), wav, base}))
        return {};
    // A four-byte header followed by 60,000 generated bytes, 60,004 in all.
    QByteArray cover("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; i < 60000; ++i)
        cover.append(char((i * 2654435761u) >> 24));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString f = dir + QStringLiteral("/f%1.mp3").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(base, f);
        TID3v2Tag t;
        t.ReadFromFile(f);
        t.SetTitle(QStringLiteral("Title number %1").arg(i));
        t.SetArtist(QStringLiteral("Artist \u00e4 %1").arg(i % 37));
        t.SetAlbum(QStringLiteral("Album %1").arg(i % 11));
        t.SetGenre(QStringLiteral("Rock"));
        t.SetYear(QStringLiteral("2001"));
        t.SetStandardComment(QStringLiteral("comment"));
        // One changed byte gives each copy its own cover; char(i) wraps after 256 values, so files
        // 0 and 256 share one.
        cover[10] = char(i);
        t.AddFrame(IDv2_PICTURE)->SetPicture(QStringLiteral("image/jpeg"), 3, QString(), cover);
        // Any write error returns an empty list, which main's count check turns into status 1.
        if (t.WriteToFile(f) != MP3ERR_None)
            return {};
        files << f;
    }
    return files;
}

// CPU time of the process (user and system, page-cache copies included): steadier than the
// wall clock on a machine shared with other work.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Reads every file rounds times and returns the least CPU time of a round; check collects title
// length, bitrate and picture bytes so the reads yield a used result.
double readOurs(const QStringList& files, int rounds, quint64* check) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const double start = cpuSeconds();
        for (const QString& f : files) {
            TagFieldSet s;
            QString error;
            readTagFieldSet(f, &s, &error);
            *check += s.fields.value(QStringLiteral("title")).size() + s.bitrateKbps;
            for (const TagPicture& p : s.pictures)
                *check += p.data.size();
        }
        // The least round rather than the mean, so one round slowed by other work does not raise
        // the figure.
        best = qMin(best, cpuSeconds() - start);
    }
    return best;
}

} // namespace

// Stops with status 1 before any timing when the TagLib reader cannot be built or not all files
// can be made.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = 1000, rounds = 7;
    QTemporaryDir dir;
    const QString reader = buildTaglibReader(dir.path());
    if (reader.isEmpty()) {
        std::fprintf(stderr, "cannot build the TagLib reader (libtag1-dev, c++ needed)\n");
        return 1;
    }
    const QStringList files = makeFiles(dir.path(), count);
    if (files.size() != count) {
        std::fprintf(stderr, "cannot generate the MP3 files (ffmpeg, lame needed)\n");
        return 1;
    }
    // One path per line with a final newline, the format the reader's getline loop expects.
    const QString list = dir.path() + QStringLiteral("/files.txt");
    QFile lf(list);
    lf.open(QIODevice::WriteOnly);
    lf.write(files.join(QLatin1Char('\n')).toUtf8() + '\n');
    lf.close();

    // Alternate the two readers so that load from other processes hits both alike; the
    // best round of each counts.
    quint64 check = 0;
    readOurs(files, 1, &check); // warm the page cache
    double ours = 1e30, taglib = 1e30;
    for (int r = 0; r < rounds; ++r) {
        ours = qMin(ours, readOurs(files, 1, &check));
        QByteArray out;
        // Each TagLib run is a fresh process doing one round; only the first space-separated field
        // of its output, the time, is used.
        if (!run(reader, {list, QStringLiteral("1")}, &out))
            return 1;
        taglib = qMin(taglib, out.split(' ').value(0).toDouble());
    }
    std::printf("files: %d with a 60 KB cover each, CPU time, best of %d rounds\n", count, rounds);
    // Per-file figures divide by the 1,000 files: 0.25 s in all prints 250.0 us per file.
    std::printf("ours:   %8.1f ms  (%.1f us per file)\n", ours * 1e3, ours * 1e6 / count);
    std::printf("TagLib: %8.1f ms  (%.1f us per file)\n", taglib * 1e3, taglib * 1e6 / count);
    std::printf("ratio ours/TagLib: %.2f (below 1 means faster than TagLib)\n", ours / taglib);
    return 0;
}
