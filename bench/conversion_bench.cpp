// Converting a batch to MP3: the batch (rows, questions, progress, temporary target and rename,
// tag transfer, event loop kept alive) against the same ffmpeg command lines started one after
// another with nothing around them. Both sides run in this process and count the CPU of the
// ffmpeg children they waited for. Two sets of sources: plain WAV files (no tags to carry) and
// FLAC files with tags and a cover, whose tags the batch carries over into each MP3.
// Goal: batch CPU <= 1.02 x the plain commands.
// Usage: bench_conversion [files per set] [seconds per file] [rounds]
#include "BenchHarness.h"
#include "base/Paths.h"
#include "conversion/ConvertCommand.h"
#include "conversion/FileConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool runQuiet(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForStarted(-1) && p.waitForFinished(-1) && p.exitCode() == 0;
}

QString tone(int i, int seconds) {
    return QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
        .arg(220 + 20 * i)
        .arg(seconds);
}

QStringList makeWavs(const QString& dir, int count, int seconds) {
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString f = dir + QStringLiteral("/titel %1.wav").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (!runQuiet(prgffmpeg, {"-y", "-f", "lavfi", "-i", tone(i, seconds), "-ac", "2", f}))
            return {};
        files << f;
    }
    return files;
}

// FLAC titles as a user's collection has them: text tags and a 500x500 JPEG front cover.
QStringList makeTaggedFlacs(const QString& dir, int count, int seconds) {
    const QString cover = dir + QStringLiteral("/cover.jpg");
    if (!runQuiet(prgffmpeg, {"-y", "-f", "lavfi", "-i", "testsrc=size=500x500:duration=1",
                              "-frames:v", "1", cover}))
        return {};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString f =
            dir + QStringLiteral("/track %1.flac").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (!runQuiet(prgffmpeg,
                      {"-y", "-f", "lavfi", "-i", tone(i, seconds), "-ac", "2", "-metadata",
                       QStringLiteral("title=Track %1").arg(i + 1), "-metadata",
                       "artist=Bench Artist", "-metadata", "album=Bench Album", "-metadata",
                       QStringLiteral("track=%1").arg(i + 1), f}) ||
            !runQuiet(QStringLiteral("metaflac"),
                      {QStringLiteral("--import-picture-from=") + cover, f}))
            return {};
        files << f;
    }
    return files;
}

void referenceRun(const QStringList& sources, const QString& outDir) {
    QDir().mkpath(outDir);
    const ConvertSettings s = ConvertSettings::read(QStringLiteral("48000"));
    for (const QString& src : sources) {
        const QString dest = outDir + QLatin1Char('/') +
                             convertTargetName(QFileInfo(src).fileName(), QStringLiteral(".mp3"));
        runQuiet(prgffmpeg, ffmpegArguments(QStringLiteral(".mp3"), src, dest, s));
    }
}

// Converts every source; false when one of them was not converted.
bool batchRun(const QStringList& sources, const QString& outDir) {
    QDir().mkpath(outDir);
    ConvertDirectory = outDir;
    ConvertRowList rows;
    for (const QString& src : sources)
        rows.addPath(src);
    FileConverter conv;
    int converted = 0;
    conv.ui.titleDone = [&converted](const ConvertOutcome& o) {
        if (o.status == ConvertOutcome::Converted)
            ++converted;
    };
    conv.f_convert(QStringLiteral(".mp3"), rows);
    return converted == sources.size();
}

bool compareSet(const char* title, const QStringList& sources, const QString& work, int rounds) {
    bool allConverted = true;
    bench::compare(
        title,
        {{"ffmpeg one by one", [&] { referenceRun(sources, work + QStringLiteral("/ref")); }},
         {"batch (f_convert)",
          [&] {
              allConverted = batchRun(sources, work + QStringLiteral("/batch")) && allConverted;
          }}},
        rounds, false, bench::Cpu::WithChildren);
    return allConverted;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 6;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 30;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 7;

    AppPath = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")) +
              QLatin1Char('/');
    ffmpegpath = AppPath + QStringLiteral("ffmpeg/");
    prgffmpeg = ffmpegpath + QStringLiteral("ffmpeg");
    QTemporaryDir work;
    iniPath = work.path() + QLatin1Char('/'); // default settings
    QDir().mkpath(work.path() + QStringLiteral("/wav"));
    QDir().mkpath(work.path() + QStringLiteral("/flac"));
    const QStringList wavs = makeWavs(work.path() + QStringLiteral("/wav"), count, seconds);
    const QStringList flacs =
        makeTaggedFlacs(work.path() + QStringLiteral("/flac"), count, seconds);
    if (wavs.isEmpty() || flacs.isEmpty()) {
        std::fprintf(stderr, "cannot make the source files with %s and metaflac\n",
                     qPrintable(prgffmpeg));
        return 1;
    }
    std::printf("conversion to MP3 of %d files of %d s per set; CPU includes ffmpeg; goal: batch "
                "cpu ratio <= 1.02\n",
                count, seconds);
    const bool ok = compareSet("WAV sources", wavs, work.path(), rounds) &&
                    compareSet("tagged FLAC sources with a cover", flacs, work.path(), rounds);
    if (!ok) {
        std::fprintf(stderr, "the batch did not convert every file\n");
        return 1;
    }
    return 0;
}
