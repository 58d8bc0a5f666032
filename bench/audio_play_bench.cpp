// CPU time while playing an MP3 through the tempo stream with the equalizer on and the FFT
// read every 19 ms into a null sink, against `ffmpeg -re -i FILE -f pulse` playing the same
// file into the same sink (goal: ours <= 1.5 x ffmpeg's CPU). Starts its own PulseAudio.
// usage: bench_audio_play [SECONDS]
#include "audio/bass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// User plus system CPU. The microsecond parts are summed before scaling, so 700000 + 600000 µs
// adds 1.3 s.
double cpuSeconds(const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

bool runQuiet(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// Runs ffmpeg as a child (argument list, no shell) and returns its CPU seconds.
double ffmpegCpu(const QString& file) {
    // Converted before fork, so the child only reads memory that already exists.
    const QByteArray f = file.toUtf8();
    const pid_t pid = fork();
    if (pid == 0) {
        // PATH is searched for ffmpeg. `-re` reads at real-time speed, so this run lasts about as
        // long as the file. Output goes to the pulse device "vaskelo-bench" of the private server.
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-re", "-i", f.constData(), "-f",
               "pulse", "vaskelo-bench", static_cast<char*>(nullptr));
        // Runs only if exec failed. _exit skips the parent's atexit handlers and stdio flushing in
        // the copied process.
        _exit(127);
    }
    int status = 0;
    rusage r{};
    // wait4 fills `r` with the resources of this one child, so other children never count.
    wait4(pid, &status, 0, &r);
    return cpuSeconds(r);
}

// Stays 0 when the pid file could not be read, and then stopPulse does nothing.
int pulsePid = 0;

bool startPulse(const QString& d) {
    for (const char* sub : {"/home", "/runtime", "/state"})
        QDir().mkpath(d + QLatin1String(sub));
    // The runtime folder is limited to its owner before the daemon uses it.
    QFile::setPermissions(d + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile conf(d + QStringLiteral("/default.pa"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(
        QStringLiteral("load-module module-null-sink sink_name=vsink rate=44100 channels=2\n"
                       "load-module module-native-protocol-unix auth-anonymous=1 socket=%1/native\n"
                       "set-default-sink vsink\n")
            .arg(d)
            .toUtf8());
    conf.close();
    // These variables are set in this process, so the daemon and every later child, such as the
    // ffmpeg player, inherit the private paths and server address.
    qputenv("HOME", (d + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (d + QStringLiteral("/runtime")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", (d + QStringLiteral("/runtime")).toUtf8());
    qputenv("PULSE_STATE_PATH", (d + QStringLiteral("/state")).toUtf8());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + d + QStringLiteral("/native")).toUtf8());
    // `-D` daemonizes, so runQuiet returns once the starter exits. The socket may not exist yet at
    // that point.
    if (!runQuiet(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-F"),
                   conf.fileName(), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=yes")}))
        return false;
    // Polls up to 100 × 50 ms, about 5 s, for the socket to appear.
    for (int i = 0; i < 100 && !QFileInfo::exists(d + QStringLiteral("/native")); ++i)
        QThread::msleep(50);
    QFile pid(d + QStringLiteral("/runtime/pid"));
    if (pid.open(QIODevice::ReadOnly))
        pulsePid = pid.readAll().trimmed().toInt();
    // Success depends on the socket alone. A missing pid file only makes stopPulse a no-op.
    return QFileInfo::exists(d + QStringLiteral("/native"));
}

void stopPulse() {
    if (pulsePid <= 0)
        return;
    ::kill(pulsePid, SIGTERM);
    // Probes with signal 0 for up to about 5 s until the daemon is gone.
    for (int i = 0; i < 100 && ::kill(pulsePid, 0) == 0; ++i)
        QThread::msleep(50);
}

double ourCpu(const QString& file) {
    rusage before{}, after{};
    // RUSAGE_SELF counts every thread of this process, so BASS's own threads count as well. Init
    // and free are inside the measurement.
    getrusage(RUSAGE_SELF, &before);
    BASS_Init(-1, 44100, 0, nullptr, nullptr);
    const QByteArray name = file.toUtf8();
    const DWORD src = BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                            BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    // With BASS_FX_FREESOURCE, freeing the tempo stream also frees `src`.
    const DWORD h = BASS_FX_TempoCreate(src, BASS_FX_FREESOURCE);
    BASS_ChannelSetAttribute(h, BASS_ATTRIB_TEMPO, 0);
    const HFX fx = BASS_ChannelSetFX(h, BASS_FX_BFX_PEAKEQ, 0);
    const float centres[] = {60, 170, 310, 600, 800, 1000, 2000, 3000, 6000, 13000, 16000};
    for (int b = 0; b < 11; ++b) {
        // The gains cycle through b % 5 − 2: −2, −1, 0, 1, 2, −2, and so on. Every band keeps a
        // bandwidth of 2.5 and applies to all channels.
        BASS_BFX_PEAKEQ p{b, 2.5f, 0, centres[b], float(b % 5) - 2.0f, BASS_BFX_CHANALL};
        BASS_FXSetParameters(fx, &p);
    }
    BASS_ChannelPlay(h, FALSE);
    std::vector<float> fft(2049);
    // Polls the FFT and level every 19 ms until playback ends. The run therefore lasts about the
    // length of the file.
    while (BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING) {
        BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT2048);
        BASS_ChannelGetLevel(h);
        std::this_thread::sleep_for(std::chrono::milliseconds(19));
    }
    BASS_StreamFree(h);
    BASS_Free();
    getrusage(RUSAGE_SELF, &after);
    return cpuSeconds(after) - cpuSeconds(before);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    QTemporaryDir dir;
    // A missing daemon counts as a skip with exit code 0, not as a failure.
    if (!startPulse(dir.path())) {
        std::printf("skipped: a private PulseAudio daemon could not be started\n");
        return 0;
    }
    const QString wav = dir.path() + QStringLiteral("/src.wav");
    const QString mp3 = dir.path() + QStringLiteral("/a.mp3");
    runQuiet(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=0.3*sin(2*PI*(200+3*t)*t)|0.3*sin(2*PI*(700-t)*t):s=44100:d=%1")
             .arg(seconds),
         wav});
    runQuiet(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, mp3});
    // The two players run one after the other, never at the same time, so neither loads the
    // other's CPU.
    const double ours = ourCpu(mp3);
    const double theirs = ffmpegCpu(mp3);
    std::printf("playing %.0f s: ours %.3f s CPU, ffmpeg -re -f pulse %.3f s CPU, ratio %.2f (goal "
                "<= 1.50)\n",
                seconds, ours, theirs, ours / theirs);
    stopPulse();
    return 0;
}
