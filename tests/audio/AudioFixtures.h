// Audio fixtures for the layer's tests: one short file per playable type made with Debian's
// encoders at test time, tiny MIDI and tracker-module files written here, and helpers that
// decode through the layer and through the ffmpeg command line.
#pragma once

#include "audio/bass.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fixtures {

// Runs a program with an argument list and collects its standard output. Plain fork and
// exec: QProcess starts children in a way that ThreadSanitizer cannot follow, and these
// tests are also run under it.
// Without captureOutput the child's output goes nowhere (for daemons that keep it open).
inline testsupport::RunResult run(const QString& program, const QStringList& args,
                                  bool captureOutput = true) {
    testsupport::RunResult r;
    const testsupport::ExecArgs argv(program, args);
    int out[2];
    if (pipe(out) != 0)
        return r;
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(captureOutput ? out[1] : devnull, 1);
        dup2(devnull, 0);
        dup2(devnull, 2);
        close(out[0]);
        execvp(argv.argv()[0], argv.argv());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return r;
    }
    r.started = true;
    char buf[65536];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            r.out.append(buf, qsizetype(n));
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A background program (argument list, output to a file), ended by SIGTERM.
class Background {
public:
    Background(const QString& program, const QStringList& args, const QString& outFile) {
        const testsupport::ExecArgs argv(program, args);
        const QByteArray out = outFile.toLocal8Bit();
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            execvp(argv.argv()[0], argv.argv());
            _exit(127);
        }
    }
    ~Background() { stop(); }
    bool started() const { return pid_ > 0; }
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Tone files as the shared helper makes them, started through run() above.
inline bool makeTone(const QString& path, double seconds, int frequency, int rate = 44100,
                     int channels = 2) {
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                    .arg(frequency)
                    .arg(rate)
                    .arg(seconds),
                QStringLiteral("-ac"), QString::number(channels), path})
               .exitCode == 0;
}

// A stereo chirp (different per channel), so that a misplaced sample cannot go unnoticed.
inline bool makeSource(const QString& wav, double seconds, int rate = 44100) {
    const QString expr =
        QStringLiteral("aevalsrc=0.4*sin(2*PI*(200+300*t)*t)|0.3*sin(2*PI*(900-60*t)*t)"
                       ":s=%1:d=%2")
            .arg(rate)
            .arg(seconds);
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), expr, wav})
               .exitCode == 0;
}

inline bool ffmpegEncode(const QString& wav, const QString& out, const QStringList& codec) {
    QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-y"),       QStringLiteral("-i"), wav};
    args += codec;
    args << out;
    return run(QStringLiteral("ffmpeg"), args).exitCode == 0;
}

// A format-0 MIDI file: one note of 1 s at 120 bpm, track end at 1.5 s.
inline QByteArray midiBytes() {
    const unsigned char track[] = {0x00, 0x90, 60,   100,  0x81, 0x40, 0x80,
                                   60,   0,    0x60, 0xff, 0x2f, 0x00};
    QByteArray d("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
    d += QByteArray("MTrk", 4);
    const int n = int(sizeof track);
    d += char(0);
    d += char(0);
    d += char(0);
    d += char(n);
    d += QByteArray(reinterpret_cast<const char*>(track), n);
    return d;
}

// A 4-channel module with one looping square-wave sample played for one pattern.
inline QByteArray modBytes() {
    QByteArray d(20, '\0');
    d.replace(0, 4, "test");
    for (int s = 0; s < 31; ++s) {
        QByteArray rec(30, '\0');
        if (s == 0) {
            rec[22] = 0;
            rec[23] = 32; // length in words
            rec[25] = 64; // volume
            rec[26] = 0;
            rec[27] = 0;
            rec[28] = 0;
            rec[29] = 32; // loop length in words
        }
        d += rec;
    }
    d += char(1); // song length
    d += char(127);
    QByteArray order(128, '\0');
    d += order;
    d += QByteArray("M.K.", 4);
    QByteArray pattern(64 * 4 * 4, '\0');
    pattern[0] = 0x01;
    pattern[1] = char(0xAC);
    pattern[2] = 0x10;
    d += pattern;
    for (int i = 0; i < 64; ++i)
        d += char(i < 32 ? 64 : -64);
    return d;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Fixture {
    QString type; // extension without dot
    QString path;
    bool exactSeek; // decoding after a seek equals the full decode bit for bit
};

// Makes the fixture files in `dir` (files already there are kept); types whose encoder is
// missing are left out.
inline std::vector<Fixture> makeAll(const QString& dir, double seconds) {
    std::vector<Fixture> out;
    auto p = [&](const QString& name) { return dir + QLatin1Char('/') + name; };
    auto have = [&](const QString& type, const QString& name, const std::function<bool()>& make) {
        if (QFileInfo::exists(p(name)) || (make() && QFileInfo::exists(p(name))))
            out.push_back({type, p(name), true});
    };
    const QString wav = p(QStringLiteral("src.wav"));
    have(QStringLiteral("wav"), QStringLiteral("src.wav"),
         [&] { return makeSource(wav, seconds); });
    if (out.empty())
        return out;
    have(QStringLiteral("mp3"), QStringLiteral("a.mp3"), [&] {
        return run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V2"), wav,
                                            p(QStringLiteral("a.mp3"))})
                   .exitCode == 0;
    });
    // VBR without the Xing/LAME header: the demuxer's timestamps are bit-rate guesses.
    have(QStringLiteral("mp3-vbr-no-xing"), QStringLiteral("noxing.mp3"), [&] {
        return run(QStringLiteral("lame"),
                   {QStringLiteral("--quiet"), QStringLiteral("-V2"), QStringLiteral("-t"), wav,
                    p(QStringLiteral("noxing.mp3"))})
                   .exitCode == 0;
    });
    have(QStringLiteral("flac"), QStringLiteral("a.flac"), [&] {
        return run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), wav,
                                            QStringLiteral("-o"), p(QStringLiteral("a.flac"))})
                   .exitCode == 0;
    });
    have(QStringLiteral("ogg"), QStringLiteral("a.ogg"), [&] {
        return run(QStringLiteral("oggenc"),
                   {QStringLiteral("-Q"), wav, QStringLiteral("-o"), p(QStringLiteral("a.ogg"))})
                   .exitCode == 0;
    });
    have(QStringLiteral("opus"), QStringLiteral("a.opus"), [&] {
        return run(QStringLiteral("opusenc"),
                   {QStringLiteral("--quiet"), wav, p(QStringLiteral("a.opus"))})
                   .exitCode == 0;
    });
    have(QStringLiteral("ogg-opus"), QStringLiteral("opus-in.ogg"), [&] {
        return QFile::copy(p(QStringLiteral("a.opus")), p(QStringLiteral("opus-in.ogg")));
    });
    have(QStringLiteral("mpc"), QStringLiteral("a.mpc"), [&] {
        return run(QStringLiteral("mpcenc"),
                   {QStringLiteral("--silent"), wav, p(QStringLiteral("a.mpc"))})
                   .exitCode == 0;
    });
    // Monkey's Audio through Debian's Java port of its encoder (the source is 16-bit).
    have(QStringLiteral("ape"), QStringLiteral("a.ape"), [&] {
        return run(QStringLiteral("jmac"), {QStringLiteral("c2"), wav, p(QStringLiteral("a.ape"))})
                   .exitCode == 0;
    });
    // Speech at 8 kHz, as sox writes it with the AMR-NB encoder it was built with, three
    // times the source: at this rate the seek's run-in alone is two seconds. The decoder keeps
    // averages over the whole stream: after a seek its samples differ from a full decode's by
    // about 1e-6 however long it runs in first.
    have(QStringLiteral("amr"), QStringLiteral("a.amr"), [&] {
        return run(QStringLiteral("sox"), {wav, wav, wav, QStringLiteral("-r"), QStringLiteral("8000"),
                                           QStringLiteral("-c"), QStringLiteral("1"),
                                           QStringLiteral("-t"), QStringLiteral("amr-nb"),
                                           p(QStringLiteral("a.amr"))})
                   .exitCode == 0;
    });
    if (!out.empty() && out.back().type == QLatin1String("amr"))
        out.back().exactSeek = false;
    // AAC without noise substitution: its bands are filled from the decoder's random
    // generator, which no seek can reproduce bit for bit.
    const QStringList aac = {QStringLiteral("-c:a"), QStringLiteral("aac"),
                             QStringLiteral("-aac_pns"), QStringLiteral("0")};
    const struct {
        const char* type;
        const char* file;
        QStringList codec;
    } viaFfmpeg[] = {
        {"mp3-cbr",
         "cbr.mp3",
         {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
          QStringLiteral("128k"), QStringLiteral("-write_xing"), QStringLiteral("0")}},
        {"wma", "a.wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
        {"aac", "a.aac", aac},
        {"m4a", "a.m4a", aac},
        {"mp4", "a.mp4", aac},
        {"alac",
         "a.alac",
         {QStringLiteral("-c:a"), QStringLiteral("alac"), QStringLiteral("-f"),
          QStringLiteral("ipod")}},
        {"flv", "a.flv", aac},
        {"dts",
         "a.dts",
         {QStringLiteral("-c:a"), QStringLiteral("dca"), QStringLiteral("-strict"),
          QStringLiteral("-2")}},
        {"wmv",
         "a.wmv",
         {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-f"),
          QStringLiteral("asf")}},
        {"mov", "a.mov", aac},
        {"ac3", "a.ac3", {QStringLiteral("-c:a"), QStringLiteral("ac3")}},
        {"tta", "a.tta", {QStringLiteral("-c:a"), QStringLiteral("tta")}},
        {"wv", "a.wv", {QStringLiteral("-c:a"), QStringLiteral("wavpack")}},
        {"au", "a.au", {QStringLiteral("-c:a"), QStringLiteral("pcm_s16be")}},
        // Matroska's timestamps are whole milliseconds; these codecs' frames vary in size.
        {"mka-vorbis", "vorbis.mka", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
        {"webm-opus", "a.webm", {QStringLiteral("-c:a"), QStringLiteral("libopus")}},
        {"mka-flac", "flac.mka", {QStringLiteral("-c:a"), QStringLiteral("flac")}},
        {"mka-pcm", "pcm.mka", {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}},
    };
    for (const auto& f : viaFfmpeg)
        have(QLatin1String(f.type), QLatin1String(f.file),
             [&] { return ffmpegEncode(wav, p(QLatin1String(f.file)), f.codec); });
    have(QStringLiteral("mod"), QStringLiteral("a.mod"),
         [&] { return writeFile(p(QStringLiteral("a.mod")), modBytes()); });
    return out;
}

// The fixture set kept in the build folder, so that the test processes ctest starts one per
// case make it only once. Made in a private folder and renamed into place, so parallel
// runs never see half a set.
inline std::vector<Fixture> cachedSet(double seconds) {
    const QString root = testsupport::buildDir() + QStringLiteral("/test-fixtures");
    const QString final = root + QStringLiteral("/audio-v7-%1s").arg(seconds);
    QDir().mkpath(root);
    if (!QFileInfo::exists(final + QStringLiteral("/complete"))) {
        QTemporaryDir tmp(root + QStringLiteral("/making-XXXXXX"));
        tmp.setAutoRemove(true);
        makeAll(tmp.path(), seconds);
        writeFile(tmp.path() + QStringLiteral("/complete"), QByteArray("1"));
        if (QDir().rename(tmp.path(), final))
            tmp.setAutoRemove(false);
    }
    return makeAll(final, seconds);
}

// Reads a decoding channel to its end as float frames.
inline std::vector<float> readAll(DWORD h, size_t limitSamples = size_t(-1)) {
    std::vector<float> all;
    std::vector<float> buf(16384);
    while (all.size() < limitSamples) {
        const DWORD got =
            BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
        if (got == DWORD(-1) || got == 0)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + got / 4);
    }
    if (all.size() > limitSamples)
        all.resize(limitSamples);
    return all;
}

// What the ffmpeg command line decodes from the file, as interleaved float. AC-3 with the
// noise of empty mantissas drawn per frame, as our decoder does so that seeks reproduce it.
inline std::vector<float> ffmpegDecode(const QString& path) {
    QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    if (path.endsWith(QLatin1String(".ac3")))
        args << QStringLiteral("-cons_noisegen") << QStringLiteral("1");
    args << QStringLiteral("-i") << path << QStringLiteral("-f") << QStringLiteral("f32le")
         << QStringLiteral("-");
    const auto r = run(QStringLiteral("ffmpeg"), args);
    std::vector<float> out(size_t(r.out.size()) / 4);
    std::memcpy(out.data(), r.out.constData(), out.size() * 4);
    return out;
}

} // namespace fixtures
