// PulseAudio output (also serves PipeWire desktops) and its sink list.
#include "audio/Output.h"

#ifdef VASKELO_HAVE_PULSE
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>
#endif

namespace audio {

#ifdef VASKELO_HAVE_PULSE
namespace {

class PulseOutput : public Output {
public:
    PulseOutput(int rate, std::string sink) : Output(rate), sink_(std::move(sink)) {}
    ~PulseOutput() override { stopThread(); }

    int latencyFrames() const override { return rate() / 10 + periodFrames(); }

protected:
    bool openDevice() override {
        pa_sample_spec format{PA_SAMPLE_FLOAT32LE, uint32_t(rate()), 2};
        // A short target buffer keeps pause, seek and the meters close to what is heard.
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(rate() / 10 * 8);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        int err = 0;
        pa_ = pa_simple_new(nullptr, "Vaskelo", PA_STREAM_PLAYBACK,
                            sink_.empty() ? nullptr : sink_.c_str(), "playback", &format, nullptr,
                            &attr, &err);
        return pa_ != nullptr;
    }
    void closeDevice() override {
        if (pa_) {
            pa_simple_free(pa_);
            pa_ = nullptr;
        }
    }
    bool write(const float* stereo, int frames) override {
        int err = 0;
        return pa_ && pa_simple_write(pa_, stereo, size_t(frames) * 2 * sizeof(float), &err) >= 0;
    }

private:
    std::string sink_;
    pa_simple* pa_ = nullptr;
};

struct SinkQuery {
    std::vector<DeviceEntry> sinks;
    bool done = false;
    bool failed = false;
};

void onSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* q = static_cast<SinkQuery*>(user);
    if (eol || !info) {
        q->done = true;
        return;
    }
    q->sinks.push_back({info->description ? info->description : info->name, info->name});
}

void onState(pa_context* c, void* user) {
    auto* q = static_cast<SinkQuery*>(user);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        pa_operation_unref(pa_context_get_sink_info_list(c, onSink, q));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        q->failed = true;
        break;
    default:
        break;
    }
}

} // namespace

std::vector<DeviceEntry> pulseDevices() {
    SinkQuery q;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "Vaskelo");
    pa_context_set_state_callback(ctx, onState, &q);
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        for (int i = 0; i < 2000 && !q.done && !q.failed; ++i)
            pa_mainloop_iterate(loop, 1, nullptr);
    } else {
        q.failed = true;
    }
    const bool found = q.done && !q.failed;
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    pa_mainloop_free(loop);
    return found ? q.sinks : std::vector<DeviceEntry>{};
}

std::unique_ptr<Output> makePulseOutput(int rate, const std::string& sink) {
    return std::make_unique<PulseOutput>(rate, sink);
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
