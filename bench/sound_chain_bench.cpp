// The playback chain's CPU with tempo +25 %, the "Bass" equalizer and the spectrum on (a
// 4096-point transform and one drawn frame every 19 ms of output, as the position timer does),
// against the same file through the plain chain; both render a generated MP3 in-process, in
// 1024-frame blocks as the mixer pulls them (goal: ratio <= 1.3). Then the time to draw one
// spectrum frame at the main window's panel size and at a wide one (goal: under 1 ms).
// usage: bench_sound_chain [SECONDS] [--live]   (--live: only the real-time part)
#include "BenchHarness.h"
#include "audio/Dsp.h"
#include "audio/bass.h"
#include "audio/ioroutines.h"
#include "sound/Spectrum.h"

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

bool makeMp3(const QString& path, int seconds) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
             QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("aevalsrc=0.3*sin(2*PI*(110+400*mod(t\\,3))*t)|0.3*sin(2*PI*660*t)"
                            ":s=44100:d=%1")
                 .arg(seconds),
             QStringLiteral("-b:a"), QStringLiteral("192k"), path});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

enum Parts { kTempo = 1, kEqualizer = 2, kSpectrum = 4, kAll = 7 };

// Tempo +25 % and the "Bass" equalizer, as asked.
void applyParts(HSTREAM h, int parts) {
    if (parts & kTempo)
        BASS_ChannelSetAttribute(h, BASS_ATTRIB_TEMPO, 25);
    if (parts & kEqualizer) {
        int values[kEqBands];
        parseEqualizerBands(presetBands(1), values);
        applyEqualizerBands(h, values);
    }
}

// Renders the whole file through the parts asked for; the spectrum part does the position
// timer's work.
void render(const QByteArray& file, int parts) {
    const HSTREAM src = BASS_StreamCreateFile(FALSE, file.constData(), 0, 0,
                                              BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    const HSTREAM h = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
    TSpectrum spectrum(574, 60);
    std::vector<float> ring(4096 * 2), mono(4096), fft(2049);
    size_t ringPos = 0;
    int sinceFrame = 0;
    applyParts(h, parts);
    std::vector<float> block(1024 * 2);
    for (;;) {
        const DWORD got = BASS_ChannelGetData(h, block.data(), DWORD(block.size() * 4));
        if (got == DWORD(-1) || got == 0)
            break;
        if (!(parts & kSpectrum))
            continue;
        const size_t frames = got / 8;
        for (size_t i = 0; i < frames; ++i, ringPos = (ringPos + 1) % 4096) {
            ring[2 * ringPos] = block[2 * i];
            ring[2 * ringPos + 1] = block[2 * i + 1];
        }
        sinceFrame += int(frames);
        if (sinceFrame >= 838) { // 19 ms at 44100 Hz
            sinceFrame -= 838;
            for (size_t i = 0; i < 4096; ++i) {
                const size_t k = (ringPos + i) % 4096;
                mono[i] = (ring[2 * k] + ring[2 * k + 1]) / 2;
            }
            audio::fftMagnitudes(mono.data(), 4096, fft.data());
            spectrum.Draw(fft.data());
        }
    }
    BASS_StreamFree(h);
}

// Plays the file in real time on the "No sound" device as the program does (mixing thread,
// conversion to the output rate) while this thread does the position timer's work every
// 19 ms: level and position always, the transform and a frame when the spectrum is on.
void play(const QByteArray& file, int parts) {
    const HSTREAM src = BASS_StreamCreateFile(FALSE, file.constData(), 0, 0,
                                              BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    const HSTREAM h = BASS_FX_TempoCreate(src, BASS_FX_FREESOURCE);
    applyParts(h, parts);
    TSpectrum spectrum(574, 60);
    std::vector<float> fft(2049);
    BASS_ChannelPlay(h, FALSE);
    while (BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING) {
        std::this_thread::sleep_for(std::chrono::milliseconds(19));
        BASS_ChannelGetLevel(h);
        BASS_ChannelGetPosition(h, BASS_POS_BYTE);
        if (parts & kSpectrum) {
            BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT4096);
            spectrum.Draw(fft.data());
        }
    }
    BASS_StreamFree(h);
}

// CPU seconds per second of playing, median over the rounds.
double load(const bench::Figures& f) {
    std::vector<double> v;
    for (size_t i = 0; i < f.cpu.size(); ++i)
        v.push_back(f.cpu[i] / f.wall[i]);
    return bench::median(v);
}

// Frames of changing music: every bar moves, some jump to the top.
void drawFrames(TSpectrum& s, const std::vector<std::vector<float>>& frames, int n) {
    for (int i = 0; i < n; ++i)
        s.Draw(frames[size_t(i) % frames.size()].data());
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const bool liveOnly = argc > 2 && std::string(argv[2]) == "--live";
    QTemporaryDir dir;
    const QString mp3 = dir.path() + QStringLiteral("/chain.mp3");
    if (!makeMp3(mp3, seconds)) {
        std::fprintf(stderr, "cannot make the test file with ffmpeg\n");
        return 1;
    }
    const QByteArray name = mp3.toUtf8();
    if (!liveOnly) {
        const auto chain =
            bench::compare("playback chain, " + std::to_string(seconds) + " s MP3",
                           {{"plain", [&] { render(name, 0); }},
                            {"tempo +25 %", [&] { render(name, kTempo); }},
                            {"equalizer", [&] { render(name, kEqualizer); }},
                            {"spectrum", [&] { render(name, kSpectrum); }},
                            {"tempo+equalizer+spectrum", [&] { render(name, kAll); }}});
        std::printf("ratio of median CPU, all on against plain: %.2f (goal <= 1.3)\n",
                    bench::median(chain[4].cpu) / bench::median(chain[0].cpu));
    }

    // Playing as a user does, in real time: CPU per second of playing.
    const QString shortMp3 = dir.path() + QStringLiteral("/play.mp3");
    if (!makeMp3(shortMp3, 15) || !BASS_Init(0, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot make the file or open the No-sound device\n");
        return 1;
    }
    const QByteArray playName = shortMp3.toUtf8();
    const auto live = bench::compare("real-time playback, 15 s MP3, No-sound device",
                                     {{"plain", [&] { play(playName, 0); }},
                                      {"tempo+equalizer+spectrum", [&] { play(playName, kAll); }}});
    std::printf(
        "CPU per second of playing: plain %.2f%%, all on %.2f%%; ratio %.2f (goal <= 1.3)\n",
        load(live[0]) * 100, load(live[1]) * 100, load(live[1]) / load(live[0]));
    BASS_Free();

    // Drawing alone, on changing frames (a frame that stands still costs almost nothing).
    std::vector<std::vector<float>> frames(64, std::vector<float>(2049));
    uint32_t seed = 1;
    for (auto& f : frames)
        for (float& v : f)
            v = float((seed = seed * 1664525u + 1013904223u) >> 8 & 1023) / 1023.0f * 0.3f;
    for (const auto& [w, h] : {std::pair{574, 60}, std::pair{1600, 60}}) {
        SpectrumStyle style;
        style.DrawType = 1;
        style.FitWidth = true;
        TSpectrum s(w, h, style);
        constexpr int kFrames = 1000;
        const auto figs = bench::compare("spectrum frames " + std::to_string(w) + "x" +
                                             std::to_string(h) + ", 1000 per round",
                                         {{"draw", [&] { drawFrames(s, frames, kFrames); }}});
        std::printf("one frame: median %.1f us, max %.1f us (goal < 1000 us)\n",
                    bench::median(figs[0].wall) / kFrames * 1e6,
                    *std::max_element(figs[0].wall.begin(), figs[0].wall.end()) / kFrames * 1e6);
    }
    return 0;
}
