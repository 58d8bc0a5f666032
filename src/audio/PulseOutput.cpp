// PulseAudio output (also serves PipeWire desktops) and its sink list.
#include "audio/Output.h"

#ifdef VASKELO_HAVE_PULSE
#include <algorithm>
#include <cmath>
#include <pulse/pulseaudio.h>
#endif

namespace audio {

#ifdef VASKELO_HAVE_PULSE
namespace {

// What the server is asked to hold: enough to ride out a busy moment of the machine, little
// enough that pause and seek are heard soon. The server asks for a quarter at a time and gets
// it mixed on the spot, in its client thread: one wake-up per request, no other thread.
// The sink keeps its own buffer of the target less two requests; asking the server to shrink
// it to fit the target (latency adjustment) halves it and doubles the server's wake-ups.
constexpr int kTargetMs = 100;
constexpr int kPeriodMs = 25;
constexpr int kSinkMs = kTargetMs - 2 * kPeriodMs;

class PulseOutput : public Output {
public:
    PulseOutput(int rate, bool s16, std::string sink)
        : Output(rate, kPeriodMs, Pacing::Device), s16_(s16), sink_(std::move(sink)) {}
    ~PulseOutput() override { stopThread(); }

    int latencyFrames() const override { return rate() * (kTargetMs + kSinkMs) / 1000; }

protected:
    bool openDevice() override {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return false;
        ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Vaskelo");
        if (!ctx_) {
            closeDevice();
            return false;
        }
        pa_context_set_state_callback(ctx_, &PulseOutput::onChange, this);
        pa_threaded_mainloop_lock(loop_);
        const bool ok = pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
                        pa_threaded_mainloop_start(loop_) >= 0 && contextReady() && openStream();
        pa_threaded_mainloop_unlock(loop_);
        if (!ok)
            closeDevice();
        return ok;
    }

    void closeDevice() override {
        if (!loop_)
            return;
        pa_threaded_mainloop_lock(loop_);
        if (kick_) {
            pa_threaded_mainloop_get_api(loop_)->time_free(kick_);
            kick_ = nullptr;
        }
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (ctx_) {
            pa_context_set_state_callback(ctx_, nullptr, nullptr);
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
            ctx_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    void wakeDevice() override {
        // From the client thread itself (a sync that starts a channel) the request being
        // served already carries on.
        if (!loop_ || pa_threaded_mainloop_in_thread(loop_))
            return;
        // A stream that starved gets no further requests: a timer event due at once has the
        // client thread fill what it has room for, so the mixing and decoding stay off the
        // caller's thread (the window's).
        pa_threaded_mainloop_lock(loop_);
        if (!kick_) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
            timeval now{};
            kick_ = api->time_new(api, pa_gettimeofday(&now), &PulseOutput::onKick, this);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

private:
    static void onChange(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
    }
    static void onStreamChange(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
    }
    static void onRequest(pa_stream*, size_t bytes, void* self) {
        static_cast<PulseOutput*>(self)->fill(bytes);
    }
    static void onKick(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* self) {
        auto* out = static_cast<PulseOutput*>(self);
        api->time_free(e);
        out->kick_ = nullptr;
        if (out->stream_ && pa_stream_get_state(out->stream_) == PA_STREAM_READY) {
            const size_t room = pa_stream_writable_size(out->stream_);
            if (room != size_t(-1) && room > 0)
                out->fill(room);
        }
    }

    // Under the loop's lock: waits while `state` says 0 (on its way); true when it says 1
    // (ready), false when -1 (failed).
    template <typename F> bool waitFor(F state) {
        int s;
        while ((s = state()) == 0)
            pa_threaded_mainloop_wait(loop_);
        return s > 0;
    }

    bool contextReady() {
        return waitFor([this] {
            const pa_context_state_t st = pa_context_get_state(ctx_);
            return st == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(st) ? 0 : -1;
        });
    }

    // Under the loop's lock.
    bool openStream() {
        const pa_sample_spec format{s16_ ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE, uint32_t(rate()),
                                    2};
        frameBytes_ = pa_frame_size(&format);
        stream_ = pa_stream_new(ctx_, "playback", &format, nullptr);
        if (!stream_)
            return false;
        pa_stream_set_state_callback(stream_, &PulseOutput::onStreamChange, this);
        pa_stream_set_write_callback(stream_, &PulseOutput::onRequest, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(size_t(rate() * kTargetMs / 1000) * frameBytes_);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(size_t(periodFrames()) * frameBytes_);
        attr.fragsize = uint32_t(-1);
        if (pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attr,
                                       PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            return false;
        return waitFor([this] {
            const pa_stream_state_t st = pa_stream_get_state(stream_);
            return st == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(st) ? 0 : -1;
        });
    }

    // Client thread, under the loop's lock: mixes what the server asked for. With nothing to
    // play it writes nothing; the stream plays out what it holds and then waits.
    void fill(size_t bytes) {
        if (!running() || !wantsToPlay())
            return;
        const int frames = int(bytes / frameBytes_);
        if (frames <= 0)
            return;
        mix_.resize(size_t(frames) * 2);
        mixBlock(mix_.data(), frames);
        const size_t samples = size_t(frames) * 2;
        if (!s16_) {
            pa_stream_write(stream_, mix_.data(), samples * sizeof(float), nullptr, 0,
                            PA_SEEK_RELATIVE);
            return;
        }
        // The mix is already clamped to [-1, 1].
        ints_.resize(samples);
        for (size_t i = 0; i < samples; ++i)
            ints_[i] = int16_t(std::min(std::lrint(mix_[i] * 32768.0f), 32767L));
        pa_stream_write(stream_, ints_.data(), samples * sizeof(int16_t), nullptr, 0,
                        PA_SEEK_RELATIVE);
    }

    const bool s16_;
    std::string sink_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* ctx_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* kick_ = nullptr; // a fill asked of the client thread
    size_t frameBytes_ = 8;
    std::vector<float> mix_;
    std::vector<int16_t> ints_;
};

struct SinkQuery {
    std::string wanted; // the sink whose format is asked for; empty = the default sink
    std::vector<DeviceEntry> sinks;
    std::string defaultSink;
    pa_sample_spec sinkFormat{PA_SAMPLE_INVALID, 0, 0};
    bool listing = true; // false: only the format of one sink
    bool done = false;
    bool failed = false;
};

void onSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* q = static_cast<SinkQuery*>(user);
    if (eol || !info) {
        q->done = true;
        return;
    }
    if (q->listing)
        q->sinks.push_back({info->description ? info->description : info->name, info->name});
    else
        q->sinkFormat = info->sample_spec;
}

void onServer(pa_context* c, const pa_server_info* info, void* user) {
    auto* q = static_cast<SinkQuery*>(user);
    if (!info || !info->default_sink_name) {
        q->failed = true;
        return;
    }
    q->defaultSink = info->default_sink_name;
    pa_operation_unref(pa_context_get_sink_info_by_name(c, info->default_sink_name, onSink, q));
}

void onState(pa_context* c, void* user) {
    auto* q = static_cast<SinkQuery*>(user);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        if (q->listing)
            pa_operation_unref(pa_context_get_sink_info_list(c, onSink, q));
        else if (q->wanted.empty())
            pa_operation_unref(pa_context_get_server_info(c, onServer, q));
        else
            pa_operation_unref(pa_context_get_sink_info_by_name(c, q->wanted.c_str(), onSink, q));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        q->failed = true;
        break;
    default:
        break;
    }
}

// Asks the server what the query wants; false when it does not answer.
bool askServer(SinkQuery& q) {
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "Vaskelo");
    pa_context_set_state_callback(ctx, onState, &q);
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        for (int i = 0; i < 2000 && !q.done && !q.failed; ++i)
            pa_mainloop_iterate(loop, 1, nullptr);
    } else {
        q.failed = true;
    }
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    pa_mainloop_free(loop);
    return q.done && !q.failed;
}

} // namespace

std::vector<DeviceEntry> pulseDevices() {
    SinkQuery q;
    return askServer(q) ? q.sinks : std::vector<DeviceEntry>{};
}

std::unique_ptr<Output> makePulseOutput(int rate, const std::string& sink) {
    SinkQuery q;
    q.listing = false;
    q.wanted = sink;
    const bool known = askServer(q) && pa_sample_spec_valid(&q.sinkFormat);
    // Formats other than these two are converted by the server from float.
    const bool s16 =
        known && (q.sinkFormat.format == PA_SAMPLE_S16LE || q.sinkFormat.format == PA_SAMPLE_S16BE);
    return std::make_unique<PulseOutput>(known ? int(q.sinkFormat.rate) : rate, s16, sink);
}

#else

std::vector<DeviceEntry> pulseDevices() {
    return {};
}
std::unique_ptr<Output> makePulseOutput(int, const std::string&) {
    return nullptr;
}

#endif

} // namespace audio
