// Decode throughput of the layer against `ffmpeg -i FILE -f null -` on the same 10-minute
// MP3 and FLAC (goal: ours <= 1.1 x ffmpeg's time). Prints one ratio per file.
// usage: bench_audio_decode [MINUTES]
#include "audio/bass.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns true only when the program started, ran to its end with no time limit and exited with
// code 0. Its merged output is never read.
bool runQuiet(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// The time covers opening the stream, decoding to the end and freeing it, so open and close costs
// count too. `bytes` is reset and then sums the decoded float bytes of this run only.
double ourDecodeSeconds(const QString& file, QWORD& bytes) {
    const auto start = Clock::now();
    const QByteArray name = file.toUtf8();
    const DWORD h = BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                          BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    std::vector<float> buf(65536);
    bytes = 0;
    for (;;) {
        // Each call asks for up to 65536 floats, i.e. 262144 bytes. The loop stops on the error
        // value DWORD(-1) or on 0 bytes, which is the end of the stream.
        const DWORD got = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
        if (got == DWORD(-1) || got == 0)
            break;
        bytes += got;
    }
    BASS_StreamFree(h);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Wall time of the whole child, including process start. The exit status of ffmpeg is ignored.
double ffmpegSeconds(const QString& file) {
    const auto start = Clock::now();
    runQuiet(QStringLiteral("ffmpeg"),
             {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
              QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("null"),
              QStringLiteral("-")});
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // A missing argument gives 10 minutes; a non-numeric one gives 0 through atof.
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    QTemporaryDir dir;
    const QString wav = dir.path() + QStringLiteral("/src.wav");
    std::printf("making %.1f-minute fixtures...\n", minutes);
    // Two sine sweeps, one per channel, at 44100 Hz for minutes × 60 seconds. For example, 10
    // minutes gives d=600.
    if (!runQuiet(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral(
                       "aevalsrc=0.3*sin(2*PI*(200+3*t)*t)|0.3*sin(2*PI*(700-t)*t):s=44100:d=%1")
                       .arg(minutes * 60),
                   wav}))
        return 1;
    const QString mp3 = dir.path() + QStringLiteral("/a.mp3");
    const QString flac = dir.path() + QStringLiteral("/a.flac");
    runQuiet(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, mp3});
    runQuiet(QStringLiteral("flac"), {QStringLiteral("-s"), wav, QStringLiteral("-o"), flac});
    for (const QString& file : {mp3, flac}) {
        // Best of three each, alternating, so that load from elsewhere hits both alike.
        double ours = 1e9, theirs = 1e9;
        QWORD bytes = 0;
        for (int i = 0; i < 3; ++i) {
            ours = std::min(ours, ourDecodeSeconds(file, bytes));
            theirs = std::min(theirs, ffmpegSeconds(file));
        }
        std::printf(
            "%-5s ours %.3f s, ffmpeg %.3f s, ratio %.2f (goal <= 1.10), %llu bytes decoded\n",
            file.endsWith(QLatin1String("mp3")) ? "mp3" : "flac", ours, theirs, ours / theirs,
            static_cast<unsigned long long>(bytes));
    }
    return 0;
}
