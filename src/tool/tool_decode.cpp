// vaskelo-tool decode FILE [--from SECONDS] [--seconds N] [--raw OUT]: opens the file the way
// playback does and prints the stream's shape; --raw writes the decoded range as
// interleaved 32-bit float little-endian samples.
#include "audio/bass.h"
#include "base/SafeFile.h"
#include "playback/StreamOpen.h"
#include "tool/Commands.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <vector>

namespace {

int decodeUsage() {
    toolError(QStringLiteral(
        "usage: vaskelo-tool decode FILE [--from SECONDS] [--seconds N] [--raw OUT]"));
    return 2;
}

bool parseSeconds(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && value >= 0;
}

} // namespace

int runDecode(const QStringList& args) {
    QString file, rawOut;
    double from = 0, seconds = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--from") && hasValue) {
            if (!parseSeconds(args[++i], from))
                return decodeUsage();
        } else if (a == QLatin1String("--seconds") && hasValue) {
            if (!parseSeconds(args[++i], seconds))
                return decodeUsage();
        } else if (a == QLatin1String("--raw") && hasValue) {
            rawOut = args[++i];
        } else if (file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            file = a;
        } else {
            return decodeUsage();
        }
    }
    if (file.isEmpty())
        return decodeUsage();

    // "No sound" keeps the tool independent of a sound server; the float probe decides the
    // sample format exactly as at program start.
    BASS_Init(0, freq, 0, nullptr, nullptr);
    probeFloat();
    const HSTREAM h = openDecodeStream(file);
    if (!h) {
        toolError(
            QStringLiteral("decode: cannot open %1 (error %2)").arg(file).arg(BASS_ErrorGetCode()));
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
