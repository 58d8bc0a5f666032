// vaskelo-tool render FILE [--equalizer STRING] [--tempo PERCENT] [--pitch SEMITONES]
// [--rate HZ] [--from S] [--seconds N] --raw OUT: the file through the chain playback plays it
// with (decoder, tempo stream, equalizer), written as interleaved 32-bit float samples.
#include "audio/bass.h"
#include "audio/ioroutines.h"
#include "playback/StreamOpen.h"
#include "sound/Effects.h"
#include "tool/AudioInput.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

// Decodes a file through the chain playback uses and writes the result as raw float samples. The
// command table drives argument parsing. runRender then checks the numeric options and opens a
// decoding stream wrapped in a tempo stream. It applies tempo, pitch, rate and an optional
// equalizer through the effects control, seeks to --from and hands the stream to writeRawFloat.
// BASS is initialised before any stream opens and is freed on both paths that follow. The JSON
// summary is printed only when the seek and the write both succeeded.
const ToolCommand kRenderCommand{
    QStringLiteral("render"),
    QStringLiteral("FILE"),
    QStringLiteral("Plays the file through the playback chain (tempo, pitch, rate, equalizer) "
                   "into a raw file and prints its rate, channels and frames as JSON."),
    {{QStringLiteral("equalizer"), QStringLiteral("STRING"),
      QStringLiteral("the equalizer on, with the stored setting (eleven hex pairs and the "
                     "preset digit, e.g. 10,0F,0D,0C,0B,09,09,0A,0A,0B,0B,1)")},
     {QStringLiteral("tempo"), QStringLiteral("PERCENT"),
      QStringLiteral("speed change without pitch change, -100 to 100")},
     {QStringLiteral("pitch"), QStringLiteral("SEMITONES"),
      QStringLiteral("pitch change, -30 to 30")},
     {QStringLiteral("rate"), QStringLiteral("HZ"),
      QStringLiteral("playback sample rate, the file's own rate +/- 13230")},
     {QStringLiteral("from"), QStringLiteral("SECONDS"),
      QStringLiteral("where the file starts playing (default 0)")},
     {QStringLiteral("seconds"), QStringLiteral("N"),
      QStringLiteral("how much is written, in seconds of output (default: to the end)")},
     {QStringLiteral("raw"), QStringLiteral("OUT"),
      QStringLiteral("where the interleaved 32-bit float little-endian samples go")}},
    1,
    1};

int runRender(const QStringList& args) {
    ToolArgs a;
    // A set result is the status to end with, already reported by the parser.
    if (const auto exit = parseToolArgs(kRenderCommand, args, &a))
        return *exit;
    const QString file = a.positional.first();
    // --raw is declared as an option but is required, and an empty value counts as missing.
    if (!a.isSet(QStringLiteral("raw")) || a.value(QStringLiteral("raw")).isEmpty())
        return usageError(kRenderCommand.name, QStringLiteral("needs --raw OUT"));
    // seconds stays -1 when --seconds is not given and is passed to writeRawFloat unchanged.
    double from = 0, seconds = -1;
    if (const auto exit = readRangeOptions(kRenderCommand, a, &from, &seconds))
        return *exit;
    // Options that are not given stay 0 here.
    int effect[3] = {0, 0, 0}; // tempo, pitch, rate
    const QString names[3] = {QStringLiteral("tempo"), QStringLiteral("pitch"),
                              QStringLiteral("rate")};
    for (int i = 0; i < 3; ++i) {
        if (!a.isSet(names[i]))
            continue;
        bool ok = false;
        const double v = a.value(names[i]).toDouble(&ok);
        // Only finite numbers reach the clamp, which keeps the value inside int before rounding:
        // 3e12 becomes 1000000, and -2.5 rounds away from zero to -3.
        if (!ok || !std::isfinite(v))
            return usageError(
                kRenderCommand.name,
                QStringLiteral("--%1 needs a number, not \"%2\"").arg(names[i], a.value(names[i])));
        // Far outside any range still ends up clamped to the control's.
        effect[i] = int(std::lround(std::clamp(v, -1e6, 1e6)));
    }
    // Argument errors are reported first, and this check comes before BASS starts, so nothing has
    // to be freed on this path.
    if (const QString problem = fileProblem(file); !problem.isEmpty()) {
        toolError(QStringLiteral("render: %1: %2").arg(file, problem));
        return 1;
    }

    // Device 0 is BASS's no-sound device, which is enough for decode-only streams; it must be
    // initialised before any stream is opened.
    BASS_Init(0, freq, 0, nullptr, nullptr);
    probeFloat();
    const HSTREAM source = openDecodeStream(file);
    // BASS_FX_FREESOURCE ties the source's lifetime to h, so only h is freed later; with no
    // source, h stays 0.
    const HSTREAM h =
        source ? BASS_FX_TempoCreate(source, BASS_STREAM_DECODE | BASS_FX_FREESOURCE) : 0;
    if (!h) {
        // The error code is read while the message is built, before the StreamFree below can
        // replace it; the source is freed by hand here because no tempo stream took ownership of
        // it.
        toolError(QStringLiteral("render: %1: %2").arg(file, openProblem(BASS_ErrorGetCode())));
        BASS_StreamFree(source);
        BASS_Free();
        return 1;
    }
    // The effects window's own steps, so the ranges and clamping are the window's.
    EffectsControl effects([h] { return h; });
    effects.followStream();
    effects.setTempo(effect[0]);
    effects.setPitch(effect[1]);
    // The rate is set only when --rate is given, so the stream otherwise keeps its own rate rather
    // than receiving 0.
    if (a.isSet(names[2]))
        effects.setRate(effect[2]);
    if (a.isSet(QStringLiteral("equalizer"))) {
        int values[kEqBands];
        // Every band starts at eqnormal before the string is read.
        std::fill(values, values + kEqBands, eqnormal);
        int preset = 0;
        equalizerValuesFrom(a.value(QStringLiteral("equalizer")).trimmed(), f_Load_Eigene(), values,
                            &preset);
        // The bands go on h, the tempo stream, so the equalizer acts on the output after tempo and
        // pitch.
        applyEqualizerBands(h, values);
    }

    int status = 0;
    int64_t frames = 0;
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(h, &info);
    const QWORD start = BASS_ChannelSeconds2Bytes(h, from);
    // A start past the stream's byte length is reported as a seek failure instead of being handed
    // to BASS_ChannelSetPosition.
    if (start > BASS_ChannelGetLength(h, BASS_POS_BYTE) ||
        !BASS_ChannelSetPosition(h, start, BASS_POS_BYTE)) {
        toolError(QStringLiteral("render: cannot seek to %1 s").arg(from));
        status = 1;
    } else if (const QString problem =
                   writeRawFloat(h, a.value(QStringLiteral("raw")), seconds, &frames);
               !problem.isEmpty()) {
        toolError(QStringLiteral("render: ") + problem);
        status = 1;
    }
    // Freeing h also frees the source through BASS_FX_FREESOURCE; this runs whether or not the
    // write succeeded.
    BASS_StreamFree(h);
    BASS_Free();
    if (status == 0) {
        QJsonObject o;
        // The rate and channel count are those of h, captured before BASS is freed.
        o[QStringLiteral("rate")] = int(info.freq);
        o[QStringLiteral("channels")] = int(info.chans);
        o[QStringLiteral("frames")] = qint64(frames);
        toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                  QLatin1Char('\n'));
    }
    return status;
}
