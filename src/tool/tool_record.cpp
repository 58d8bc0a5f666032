// vaskelo-tool record: the recording engine without a window. Records the playback mix for a
// number of seconds and prints the finished file as JSON.
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "recording/Recorder.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cmath>

// Runs the record command: it checks --seconds, overrides the stored encoder options with
// --encoder and --mode, fills a RecordRequest from the options and the ini settings, and starts a
// Recorder. The thread then polls every 10 ms until the recorder reports its limit reached or a
// failure, or until the requested time plus 30 s of clock time has passed, and then stops it. The
// JSON answer or the error line includes the lost blocks and the largest encoder backlog.
const ToolCommand kRecordCommand{
    QStringLiteral("record"),
    QString(),
    QStringLiteral("Records the playback mix for N seconds with the stored encoder options and "
                   "prints the file, encoder, seconds, rate and channels as JSON, with the "
                   "blocks lost and the largest backlog that waited for the encoder."),
    {{QStringLiteral("encoder"), QStringLiteral("mp3|ogg|wav|flac"),
      QStringLiteral("the encoder (default: the stored choice)")},
     {QStringLiteral("seconds"), QStringLiteral("N"), QStringLiteral("how long to record")},
     {QStringLiteral("source"), QStringLiteral("NAME"),
      QStringLiteral("the loopback source (default: the default output's)")},
     {QStringLiteral("mode"), QStringLiteral("mono|stereo|joint|dual"),
      QStringLiteral("the stereo mode (default: the stored one)")},
     {QStringLiteral("to"), QStringLiteral("FOLDER"),
      QStringLiteral("where the recording goes (default: the recording folder)")},
     {QStringLiteral("queue-limit"), QStringLiteral("BYTES"),
      QStringLiteral("audio held for a slow encoder before the recording stops")}},
    0,
    0};

int runRecord(const QStringList& args) {
    using namespace recording;
    ToolArgs a;
    if (const auto exit = parseToolArgs(kRecordCommand, args, &a))
        return *exit;
    bool ok = false;
    const double seconds = a.value(QStringLiteral("seconds")).toDouble(&ok);
    // NaN, infinity, zero, negative values and anything above 24 * 3600 = 86400 s are refused as
    // usage errors.
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 24 * 3600)
        return usageError(kRecordCommand.name, QStringLiteral("needs --seconds N above 0"));

    RecordRequest request;
    request.options = readEncoderOptions();
    if (a.isSet(QStringLiteral("encoder"))) {
        const QStringList names{QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("wav"),
                                QStringLiteral("flac")};
        // The option's position in the list becomes the Encoder value, so the list order must
        // follow the enum: mp3 is Encoder(0) and flac is Encoder(3). Matching ignores case through
        // toLower.
        const int e = int(names.indexOf(a.value(QStringLiteral("encoder")).toLower()));
        if (e < 0)
            return usageError(
                kRecordCommand.name,
                QStringLiteral("--encoder is one of %1").arg(names.join(QLatin1Char('|'))));
        request.options.encoder = Encoder(e);
    }
    if (a.isSet(QStringLiteral("mode"))) {
        const QStringList modes{QStringLiteral("mono"), QStringLiteral("stereo"),
                                QStringLiteral("joint"), QStringLiteral("dual")};
        const int m = int(modes.indexOf(a.value(QStringLiteral("mode")).toLower()));
        if (m < 0)
            return usageError(
                kRecordCommand.name,
                QStringLiteral("--mode is one of %1").arg(modes.join(QLatin1Char('|'))));
        // The mode's position is stored as the stereo mode number: mono 0, stereo 1, joint 2, dual
        // 3.
        request.options.stereoMode = m;
    }
    if (a.isSet(QStringLiteral("queue-limit"))) {
        const qulonglong limit = a.value(QStringLiteral("queue-limit")).toULongLong(&ok);
        // Zero, and anything toULongLong rejects such as a negative or non-numeric value, is a
        // usage error.
        if (!ok || limit == 0)
            return usageError(kRecordCommand.name, QStringLiteral("--queue-limit needs bytes"));
        request.queueLimitBytes = size_t(limit);
    }
    request.source = a.value(QStringLiteral("source"));
    // --to is used as given; without it the folder comes from the ini file, with RecordDirectory
    // as the fallback.
    request.folder = a.isSet(QStringLiteral("to"))
                         ? a.value(QStringLiteral("to"))
                         : iniString(SettingsKeys::kDirectories, SettingsKeys::kRecordDirectory,
                                     RecordDirectory);
    request.levelPercent = iniInt(SettingsKeys::kSettings, SettingsKeys::kRecordVolume, 100);

    request.secondsLimit = seconds;
    Recorder recorder;
    QString error;
    if (!recorder.start(request, &error)) {
        toolError(QStringLiteral("record: ") + error);
        return 1;
    }
    // N seconds of audio, not of the clock: a sound server that starts late or is held up
    // by a loaded machine still delivers all of it. A server that stops delivering ends the
    // wait some time later.
    QElapsedTimer clock;
    clock.start();
    // Example: --seconds 5 waits at most 5000 + 30000 = 35000 ms of clock time before stopping
    // anyway.
    while (!recorder.reachedLimit() && !recorder.hasFailed() &&
           clock.elapsed() < qint64(seconds * 1000) + 30000)
        QThread::msleep(10);
    // stop runs on every path, whether the limit was reached, the recorder failed or the wait
    // timed out, and its result decides between the error line and the JSON.
    const bool stopped = recorder.stop(&error);
    // How close the encoder came to losing audio: blocks that found the queue full (the
    // recording stops at the first) and the most audio that was waiting for the encoder.
    const double bytesPerSecond = double(recorder.rate()) * recorder.channelsFed() * 2;
    const qint64 backlog = qint64(recorder.queueHighWater());
    // Assumes 2 bytes a sample: 44100 Hz on 2 channels gives 176400 bytes a second, so a high
    // water of 88200 bytes is 0.5 s. A rate or channel count of 0 leaves the seconds at 0.
    const double backlogSeconds =
        bytesPerSecond > 0 ? std::round(backlog / bytesPerSecond * 1000) / 1000 : 0.0;
    if (!stopped) {
        toolError(QStringLiteral("record: %1 (lost blocks: %2, largest backlog: %3 s)")
                      .arg(error)
                      .arg(recorder.lostBlocks())
                      .arg(backlogSeconds));
        return 1;
    }
    QJsonObject o;
    o[QStringLiteral("file")] = recorder.file();
    o[QStringLiteral("encoder")] = encoderName(recorder.encoder());
    o[QStringLiteral("seconds")] = std::round(recorder.seconds() * 1000) / 1000;
    o[QStringLiteral("rate")] = recorder.rate();
    o[QStringLiteral("channels")] = recorder.channels();
    o[QStringLiteral("lost_blocks")] = recorder.lostBlocks();
    o[QStringLiteral("largest_backlog_bytes")] = backlog;
    o[QStringLiteral("largest_backlog_seconds")] = backlogSeconds;
    toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return 0;
}
