/*
 * Reads 16-bit little-endian audio from a PulseAudio source through the blocking simple API on a
 * worker thread. open stores the format and connects; start then runs run on a new thread, which
 * reads 20 ms blocks, folds each block's peak into an atomic for takePeak and hands the block to
 * the consumer. It ends when stop is requested, a read fails or the consumer refuses. stop joins
 * the thread before dropping the connection, so the thread is no longer reading when the stream is
 * freed. Without PulseAudio support open always fails.
 */
#include "recording/Capture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#ifdef VASKELO_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

namespace recording {

struct Capture::Connection {
#ifdef VASKELO_HAVE_PULSE
    pa_simple* pa = nullptr;
    ~Connection() {
        if (pa)
            pa_simple_free(pa);
    }
#endif
};

Capture::Capture() = default;

Capture::~Capture() {
    stop();
}

bool Capture::open(const QString& source, int rate, int channels, QString* error) {
    stop();
    rate_ = rate > 0 ? rate : 44100;
    channels_ = channels > 0 ? channels : 2;
#ifdef VASKELO_HAVE_PULSE
    pa_sample_spec captureFormat{PA_SAMPLE_S16LE, uint32_t(rate_), uint8_t(channels_)};
    // 20 ms fragments: the meter follows closely and a stop is answered within one of them.
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    // fragsize is in bytes: rate / 50 frames times channels times 2 bytes, e.g. 44100 Hz stereo
    // gives 882 × 2 × 2 = 3528.
    attr.fragsize = uint32_t(rate_ / 50 * channels_ * 2);
    int err = 0;
    const QByteArray name = source.toUtf8();
    auto conn = std::make_unique<Connection>();
    conn->pa = pa_simple_new(nullptr, "Vaskelo", PA_STREAM_RECORD,
                             name.isEmpty() ? nullptr : name.constData(), "recording",
                             &captureFormat, nullptr, &attr, &err);
    if (!conn->pa) {
        if (error)
            *error = QString::fromUtf8(pa_strerror(err));
        return false;
    }
    conn_ = std::move(conn);
    return true;
#else
    (void)source;
    if (error)
        *error = QStringLiteral("this build has no PulseAudio");
    return false;
#endif
}

void Capture::start(Consumer consumer) {
    if (!conn_ || running_)
        return;
    stopRequested_ = false;
    endedByItself_ = false;
    running_ = true;
    thread_ = std::thread([this, c = std::move(consumer)] { run(c); });
}

void Capture::stop() {
    stopRequested_ = true;
    if (thread_.joinable())
        thread_.join();
    running_ = false;
    conn_.reset();
}

void Capture::run(Consumer consumer) {
#ifdef VASKELO_HAVE_PULSE
    const size_t frames = size_t(rate_ / 50);
    std::vector<int16_t> block(frames * size_t(channels_));
    while (!stopRequested_) {
        int err = 0;
        if (pa_simple_read(conn_->pa, block.data(), block.size() * sizeof(int16_t), &err) < 0) {
            endedByItself_ = true;
            break;
        }
        int peak = 0;
        for (int16_t s : block)
            peak = std::max(peak, std::abs(int(s)));
        int seen = peak_.load();
        // Raises the shared peak only when this block's is higher; a failed exchange reloads seen,
        // so a reset to 0 by takePeak in the meantime is retried against.
        while (peak > seen && !peak_.compare_exchange_weak(seen, peak)) {
        }
        if (consumer && !consumer(block.data(), frames)) {
            endedByItself_ = true;
            break;
        }
    }
#else
    (void)consumer;
#endif
    running_ = false;
}

} // namespace recording
