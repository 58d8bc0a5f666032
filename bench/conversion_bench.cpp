// Converting 20 one-minute files to MP3: the batch (rows, questions, progress, temporary
// target and rename, event loop kept alive) against the same ffmpeg command lines started one
// after another with nothing around them. Prints both times and their ratio; goal <= 1.05.
// Usage: bench_conversion [files] [rounds]
#include "base/Paths.h"
#include "conversion/ConvertCommand.h"
#include "conversion/FileConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// CPU seconds used so far by this process and its finished children: unlike wall time it
// hardly moves with the load of other programs on the machine.
double cpuSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                 double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

struct Cost {
    double wall = 0;
    double cpu = 0;
    Cost& operator+=(const Cost& o) {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

bool runQuiet(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForStarted(-1) && p.waitForFinished(-1) && p.exitCode() == 0;
}

QStringList makeSources(const QString& dir, int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString f = dir + QStringLiteral("/titel %1.wav").arg(i + 1, 2, 10, QLatin1Char('0'));
        const QString tone =
            QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=60").arg(220 + 20 * i);
        if (!runQuiet(prgffmpeg, {"-y", "-f", "lavfi", "-i", tone, "-ac", "2", f}))
            return {};
        files << f;
    }
    return files;
}

Cost referenceRun(const QStringList& sources, const QString& outDir) {
    QDir().mkpath(outDir);
    const ConvertSettings s = ConvertSettings::read(QStringLiteral("48000"));
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    for (const QString& src : sources) {
        const QString dest = outDir + QLatin1Char('/') +
                             convertTargetName(QFileInfo(src).fileName(), QStringLiteral(".mp3"));
        runQuiet(prgffmpeg, ffmpegArguments(QStringLiteral(".mp3"), src, dest, s));
    }
    return {double(t.nsecsElapsed()) / 1e9, cpuSeconds() - cpu0};
}

Cost batchRun(const QStringList& sources, const QString& outDir, int* converted) {
    QDir().mkpath(outDir);
    ConvertDirectory = outDir;
    ConvertRowList rows;
    for (const QString& src : sources)
        rows.addPath(src);
    FileConverter conv;
    *converted = 0;
    conv.ui.titleDone = [converted](const ConvertOutcome& o) {
        if (o.status == ConvertOutcome::Converted)
            ++*converted;
    };
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    conv.f_convert(QStringLiteral(".mp3"), rows);
    return {double(t.nsecsElapsed()) / 1e9, cpuSeconds() - cpu0};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 1;

    AppPath = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")) +
              QLatin1Char('/');
    ffmpegpath = AppPath + QStringLiteral("ffmpeg/");
    prgffmpeg = ffmpegpath + QStringLiteral("ffmpeg");
    QTemporaryDir work;
    iniPath = work.path() + QLatin1Char('/'); // default settings
    const QStringList sources = makeSources(work.path(), count);
    if (sources.isEmpty()) {
        std::fprintf(stderr, "cannot make the source files with %s\n", qPrintable(prgffmpeg));
        return 1;
    }

    // A-B-B-A order per round, so a drift in machine load hits both sides alike.
    Cost ref, batch;
    int converted = 0;
    for (int r = 0; r < rounds; ++r) {
        ref += referenceRun(sources, work.path() + QStringLiteral("/ref"));
        batch += batchRun(sources, work.path() + QStringLiteral("/batch"), &converted);
        batch += batchRun(sources, work.path() + QStringLiteral("/batch"), &converted);
        ref += referenceRun(sources, work.path() + QStringLiteral("/ref"));
    }
    if (converted != count) {
        std::fprintf(stderr, "the batch converted %d of %d files\n", converted, count);
        return 1;
    }
    std::printf("conversion to mp3: %d files of 60 s, %d round(s)\n", count, rounds);
    std::printf("  ffmpeg one by one: %.2f s wall, %.2f s cpu\n", ref.wall, ref.cpu);
    std::printf("  batch (f_convert): %.2f s wall, %.2f s cpu\n", batch.wall, batch.cpu);
    std::printf("  ratio batch/reference: %.3f wall, %.3f cpu (goal <= 1.05)\n",
                batch.wall / ref.wall, batch.cpu / ref.cpu);
    return 0;
}
