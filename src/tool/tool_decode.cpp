// vaskelo-tool decode FILE [--from SECONDS] [--seconds N] [--raw OUT]: opens the file the way
// playback does and prints the stream's shape; --raw writes the decoded range as
// interleaved 32-bit float little-endian samples.
#include "audio/bass.h"
#include "playback/StreamOpen.h"
#include "tool/AudioInput.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QJsonDocument>
#include <QJsonObject>

const ToolCommand kDecodeCommand{
    QStringLiteral("decode"),
    QStringLiteral("FILE"),
    QStringLiteral("Opens the file as playback does and prints the stream's rate, channels, "
                   "length and sample format as JSON."),
    {{QStringLiteral("from"), QStringLiteral("SECONDS"),
      QStringLiteral("where --raw starts (default 0)")},
     {QStringLiteral("seconds"), QStringLiteral("N"),
      QStringLiteral("how much --raw writes (default: to the end)")},
     {QStringLiteral("raw"), QStringLiteral("OUT"),
      QStringLiteral("writes the range as interleaved 32-bit float little-endian samples")}},
    1,
    1};

int runDecode(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kDecodeCommand, args, &a))
        return *exit;
    const QString file = a.positional.first();
    const QString rawOut = a.value(QStringLiteral("raw"));
    double from = 0, seconds = -1;
    if (const auto exit = readRangeOptions(kDecodeCommand, a, &from, &seconds))
        return *exit;
    if (const QString problem = fileProblem(file); !problem.isEmpty()) {
        toolError(QStringLiteral("decode: %1: %2").arg(file, problem));
        return 1;
    }

    // "No sound" keeps the tool independent of a sound server; the float probe decides the
    // sample format exactly as at program start.
    BASS_Init(0, freq, 0, nullptr, nullptr);
    probeFloat();
    const HSTREAM h = openDecodeStream(file);
    if (!h) {
        toolError(QStringLiteral("decode: %1: %2").arg(file, openProblem(BASS_ErrorGetCode())));
        BASS_Free();
        return 1;
    }
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(h, &info);
    // A batch tool reports the exact length, not the container's estimate playback starts on.
    audio::settleLength(h);
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    QJsonObject o;
    o[QStringLiteral("rate")] = int(info.freq);
    o[QStringLiteral("channels")] = int(info.chans);
    o[QStringLiteral("length_bytes")] = qint64(length);
    o[QStringLiteral("length_seconds")] = BASS_ChannelBytes2Seconds(h, length);
    o[QStringLiteral("sample_format")] =
        (info.flags & BASS_SAMPLE_FLOAT) ? QStringLiteral("float32") : QStringLiteral("int16");

    int status = 0;
    if (!rawOut.isEmpty()) {
        const QWORD start = BASS_ChannelSeconds2Bytes(h, from);
        if (start > length || !BASS_ChannelSetPosition(h, start, BASS_POS_BYTE)) {
            toolError(QStringLiteral("decode: cannot seek to %1 s").arg(from));
            status = 1;
        } else {
            int64_t frames = 0;
            if (const QString problem = writeRawFloat(h, rawOut, seconds, &frames);
                !problem.isEmpty()) {
                toolError(QStringLiteral("decode: ") + problem);
                status = 1;
            }
        }
    }
    BASS_StreamFree(h);
    BASS_Free();
    if (status == 0)
        toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                  QLatin1Char('\n'));
    return status;
}
