#include "recording/Recorder.h"

#include "base/Texts.h"
#include "base/WavHeader.h"
#include "recording/Devices.h"
#include "recording/WavFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <future>

namespace recording {

namespace {

// The WAV header that goes ahead of the samples on an encoder's standard input. The sizes are
// the largest values, which readers take as "up to the end of the stream".
QByteArray pipeHeader(int rate, int channels) {
    return pcm16WavHeader(rate, channels, 0xFFFFFFFFu);
}

} // namespace

Recorder::~Recorder() {
    stop();
}

void Recorder::fail(const QString& message) {
    {
        std::lock_guard lock(messageMu_);
        if (failure_.isEmpty())
            failure_ = message;
    }
    failed_ = true;
}

bool Recorder::start(const RecordRequest& request, QString* error) {
    auto refuse = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (recording_)
        return refuse(tx(Tx::RecordingAlreadyRuns));
    const EncoderOptions& o = request.options;
    encoder_ = o.encoder;
    options_ = o;
    program_ = encoderProgram(o.encoder);
    // Only the encoder in use has to be there.
    if (!encoderPresent(o.encoder))
        return refuse(tx(Tx::EncoderMissing).arg(program_));

    const QString folder = recordingFolder(request.folder);
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
        return refuse(tx(Tx::RecordFolderUnwritable).arg(folder));

    const DeviceLists devices = queryDevices();
    if (!devices.serverReached)
        return refuse(tx(Tx::NoSoundServer));
    const PulseDevice* source = findLoopback(devices, request.source);
    if (!source)
        return refuse(request.source.isEmpty() ? tx(Tx::NoLoopbackSource)
                                               : tx(Tx::LoopbackSourceUnknown).arg(request.source));

    rate_ = source->rate > 0 ? source->rate : 44100;
    const int sourceChannels = source->channels > 0 ? source->channels : 2;
    channels_ = encodedChannels(o, sourceChannels);
    fileChannels_ = fileChannels(o, sourceChannels);
    QString why;
    if (!capture_.open(source->name, rate_, channels_, &why))
        return refuse(tx(Tx::RecordingNotStarted).arg(why));

    file_ = folder + QLatin1Char('/') + recordingFileName(QDateTime::currentDateTime(), o.encoder);
    args_ = encoderArguments(o, rate_, file_);
    gainPercent_ = qBound(0, request.levelPercent, 100);
    framesFed_ = 0;
    lostBlocks_ = 0;
    reachedLimit_ = false;
    monitor_.reset();
    failed_ = false;
    {
        std::lock_guard lock(messageMu_);
        failure_.clear();
    }
    queue_ = std::make_unique<BlockQueue>(request.queueLimitBytes);

    std::promise<QString> started;
    std::future<QString> startResult = started.get_future();
    feeder_ = std::thread([this, &started] {
        // The encoder process belongs to this thread; its pipe is written only from here.
        QString startError;
        QProcess process;
        WavFile wav;
        const bool external = !program_.isEmpty();
        if (external) {
            // The encoders' progress chatter is of no use to anyone here.
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            process.start(program_, args_, QIODevice::WriteOnly);
            if (!process.waitForStarted(10000)) {
                startError = txLines(Tx::EncoderNotStarted).arg(process.errorString());
            } else if (process.waitForFinished(300)) {
                // An encoder that ends before it was fed anything refused its arguments.
                startError = txLines(Tx::EncoderNotStarted)
                                 .arg(tx(Tx::EncoderEndedAtOnce)
                                          .arg(QFileInfo(program_).fileName())
                                          .arg(process.exitCode()));
            }
        } else if (!wav.open(file_, rate_, channels_)) {
            startError = tx(Tx::RecordingWriteFailed).arg(wav.error());
        }
        if (startError.isEmpty() && external && encoderWantsHeader(options_)) {
            const QByteArray h = pipeHeader(rate_, channels_);
            if (process.write(h) != h.size())
                startError = tx(Tx::RecordingWriteFailed).arg(process.errorString());
        }
        started.set_value(startError);
        if (!startError.isEmpty()) {
            if (external && process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
            return;
        }
        if (external)
            feedEncoder(&process);
        else
            feedWav(&wav);
    });
    const QString startError = startResult.get();
    if (!startError.isEmpty()) {
        feeder_.join();
        capture_.stop();
        // A WAV file that failed holds no more than its header.
        if (!program_.isEmpty() || QFileInfo(file_).size() <= 44)
            QFile::remove(file_);
        return refuse(startError);
    }

    const int bytesPerFrame = channels_ * 2;
    // The capture starts anywhere in a waveform; a 5 ms fade-in keeps lossy encoders from
    // turning that edge into a click.
    const qint64 fadeFrames = rate_ / 200;
    const qint64 limit = qint64(std::llround(request.secondsLimit * rate_));
    capture_.start([this, bytesPerFrame, fadeFrames, limit, done = qint64(0),
                    taken = qint64(0)](const int16_t* samples, size_t frames) mutable {
        // A recording of a set length ends inside the block that reaches it.
        if (limit > 0 && taken + qint64(frames) >= limit) {
            frames = size_t(limit - taken);
            reachedLimit_ = true;
        }
        taken += qint64(frames);
        QByteArray block(reinterpret_cast<const char*>(samples), qsizetype(frames) * bytesPerFrame);
        auto* s = reinterpret_cast<int16_t*>(block.data());
        for (qint64 f = 0; f < qint64(frames); ++f, ++done) {
            const int gain =
                done < fadeFrames ? int(gainPercent_ * done / fadeFrames) : gainPercent_;
            if (gain == 100)
                break;
            for (int c = 0; c < channels_; ++c)
                s[f * channels_ + c] = int16_t(s[f * channels_ + c] * gain / 100);
        }
        monitor_.take(s, qint64(frames), channels_);
        if (!queue_->push(std::move(block))) {
            // A queue closed after a failure on the feeder's side lost nothing of its own.
            if (!failed_) {
                ++lostBlocks_;
                fail(tx(Tx::EncoderTooSlow));
            }
            return false;
        }
        return !reachedLimit_;
    });
    recording_ = true;
    return true;
}

void Recorder::feedEncoder(QProcess* process) {
    QByteArray block;
    qint64 dataBytes = 0;
    const int bytesPerFrame = channels_ * 2;
    while (queue_->pop(&block)) {
        if (failed_)
            break; // the encoder is gone; there is nowhere to put the rest
        if (process->write(block) != block.size()) {
            fail(tx(Tx::RecordingWriteFailed).arg(process->errorString()));
            queue_->close();
            break;
        }
        while (process->bytesToWrite() > 0) {
            if (!process->waitForBytesWritten(1000) && process->state() == QProcess::NotRunning) {
                fail(tx(Tx::EncoderEndedEarly).arg(process->exitCode()));
                queue_->close();
                break;
            }
        }
        dataBytes += block.size();
        framesFed_ = dataBytes / bytesPerFrame;
    }
    process->closeWriteChannel();
    // The encoder finishes its file once its input ends.
    if (!process->waitForFinished(120000)) {
        process->kill();
        process->waitForFinished(5000);
        fail(tx(Tx::EncoderUnfinished));
    } else if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        fail(tx(Tx::EncoderExitCode).arg(process->exitCode()));
    }
}

void Recorder::feedWav(WavFile* wav) {
    QByteArray block;
    const int bytesPerFrame = channels_ * 2;
    while (queue_->pop(&block)) {
        if (!wav->append(block.constData(), block.size())) {
            fail(wav->error() == tx(Tx::WavFileAtItsLimit)
                     ? wav->error()
                     : tx(Tx::RecordingWriteFailed).arg(wav->error()));
            queue_->close();
            break;
        }
        framesFed_ = wav->dataBytes() / bytesPerFrame;
    }
    if (!wav->finish())
        fail(tx(Tx::RecordingWriteFailed).arg(wav->error()));
}

bool Recorder::stop(QString* error) {
    if (!recording_)
        return true;
    // Capturing ends by itself only when the sound server went away.
    if (capture_.endedByItself() && !failed_ && !reachedLimit_)
        fail(tx(Tx::NoSoundServer));
    capture_.stop();
    queue_->close();
    if (feeder_.joinable())
        feeder_.join();
    recording_ = false;
    if (!failed_)
        return true;
    if (error) {
        std::lock_guard lock(messageMu_);
        *error = failure_;
    }
    return false;
}

} // namespace recording
