// vaskelo-tool decode FILE [--from SECONDS] [--seconds N] [--raw OUT]: opens the file the way
// playback does and prints the stream's shape; --raw writes the decoded range as
// interleaved 32-bit float little-endian samples.
#include "audio/bass.h"
#include "base/SafeFile.h"
#include "playback/StreamOpen.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <vector>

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

namespace {

bool parseSeconds(const QString& text, double* value) {
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && *value >= 0 && std::isfinite(*value);
}

} // namespace

// What keeps a file from being opened, in words; empty when it looks openable and the
// decoder must decide.
QString fileProblem(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("no such file");
    if (info.isDir())
        return QStringLiteral("is a folder, not a file");
    if (!info.isReadable())
        return QStringLiteral("cannot be read (permission denied)");
    if (info.isFile() && info.size() == 0)
        return QStringLiteral("is empty");
    return {};
}

// The decoder's error code in words.
QString openProblem(int code) {
    switch (code) {
    case BASS_ERROR_FILEOPEN:
        return QStringLiteral("cannot be opened");
    case BASS_ERROR_FILEFORM:
    case BASS_ERROR_NOTAUDIO:
        return QStringLiteral("is not an audio file the decoder knows");
    case BASS_ERROR_CODEC:
        return QStringLiteral("uses a codec the decoder does not have");
    case BASS_ERROR_FORMAT:
        return QStringLiteral("has a sample format the decoder does not support");
    case BASS_ERROR_MEM:
        return QStringLiteral("needs more memory than there is");
    default:
        return QStringLiteral("cannot be decoded (error %1)").arg(code);
    }
}

int runDecode(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kDecodeCommand, args, &a))
        return *exit;
    const QString file = a.positional.first();
    const QString rawOut = a.value(QStringLiteral("raw"));
    double from = 0, seconds = -1;
    for (const auto& [name, target] : {std::pair{QStringLiteral("from"), &from},
                                       std::pair{QStringLiteral("seconds"), &seconds}}) {
        if (a.isSet(name) && !parseSeconds(a.value(name), target))
            return usageError(kDecodeCommand.name,
                              QStringLiteral("--%1 needs a number of seconds, not \"%2\"")
                                  .arg(name, a.value(name)));
    }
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
            // The null device or a pipe stays what it is; a regular file is replaced whole.
            SafeFile out(rawOut);
            const qint64 frameBytes = qint64(info.chans) * 4;
            qint64 left = seconds < 0 ? -1 : qint64(std::llround(seconds * info.freq)) * frameBytes;
            std::vector<float> buf(size_t(4096) * info.chans);
            bool good = out.open();
            while (good && left != 0) {
                DWORD want = DWORD(buf.size() * sizeof(float));
                if (left > 0 && qint64(want) > left)
                    want = DWORD(left);
                const DWORD got = BASS_ChannelGetData(h, buf.data(), want | BASS_DATA_FLOAT);
                if (got == DWORD(-1) || got == 0)
                    break;
                good = out.write(reinterpret_cast<const char*>(buf.data()), qint64(got)) ==
                       qint64(got);
                if (left > 0)
                    left -= qint64(got);
            }
            if (!good || !out.commit()) {
                toolError(QStringLiteral("decode: ") + out.errorText());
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
