// The recording engine: captures a loopback source, queues the blocks and feeds them to the
// encoder program's standard input (or writes a WAV file itself) on a feeder thread, so the
// capture never waits for the encoder.
#pragma once

#include "recording/BlockQueue.h"
#include "recording/Capture.h"
#include "recording/EncoderCommand.h"
#include "recording/RecordingMonitor.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QProcess;

namespace recording {

class WavFile;

struct RecordRequest {
    EncoderOptions options;
    QString source; // loopback source; empty = the default output's monitor
    QString folder; // as configured; trimmed and created when missing
    int levelPercent = 100;
    // About six minutes of stereo audio at 44.1 kHz before a slow encoder stops the recording.
    size_t queueLimitBytes = size_t(64) << 20;
    // Seconds of audio to record before capturing ends by itself; 0 records until stop().
    double secondsLimit = 0;
};

class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts a recording. On failure returns false with the message in *error and leaves
    // nothing open.
    bool start(const RecordRequest& request, QString* error);
    // Ends capturing, lets the encoder finish its file and waits for it. Returns false with a
    // message when the recording had failed on the way. Does nothing when idle.
    bool stop(QString* error = nullptr);

    bool isRecording() const { return recording_; }
    // Set once the recording has stopped by itself (encoder gone, queue full, disk full,
    // server gone); the owner then calls stop() to collect the message.
    bool hasFailed() const { return failed_ || (capture_.endedByItself() && !reachedLimit_); }
    // A recording with a frame limit has captured all of it; stop() then finishes the file.
    bool reachedLimit() const { return reachedLimit_; }

    QString file() const { return file_; }
    Encoder encoder() const { return encoder_; }
    int rate() const { return rate_; }
    // Channels of the finished file.
    int channels() const { return fileChannels_; }
    // Channels handed to the encoder (what the queue holds).
    int channelsFed() const { return channels_; }
    // Seconds of audio handed to the encoder so far.
    double seconds() const { return rate_ > 0 ? double(framesFed_) / rate_ : 0.0; }
    double takePeak() { return capture_.takePeak(); }
    size_t queueHighWater() const { return queue_ ? queue_->highWater() : 0; }
    // Captured blocks that could not be queued (the recording stops at the first one).
    qint64 lostBlocks() const { return lostBlocks_; }
    // What is being recorded, for the level gauges and the spectrum.
    RecordingMonitor& monitor() { return monitor_; }

private:
    void feedEncoder(QProcess* process);
    void feedWav(WavFile* wav);
    void fail(const QString& message);
    bool startEncoderOnFeeder(const QStringList& args, QString* error);

    Capture capture_;
    std::unique_ptr<BlockQueue> queue_;
    std::thread feeder_;
    std::atomic<bool> recording_{false};
    std::atomic<bool> failed_{false};
    std::atomic<qint64> framesFed_{0};
    std::atomic<qint64> lostBlocks_{0};
    std::atomic<bool> reachedLimit_{false};
    RecordingMonitor monitor_;
    std::mutex messageMu_;
    QString failure_;
    QString file_;
    QString program_;
    QStringList args_;
    Encoder encoder_ = Encoder::Wav;
    EncoderOptions options_;
    int rate_ = 0;
    int channels_ = 0; // fed to the encoder
    int fileChannels_ = 0;
    int gainPercent_ = 100;
};

} // namespace recording
