#include "audio/Output.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace audio {

namespace {
// Set while mixing (on the mixing thread, or a thread that mixes for the device): syncs may
// stop, free or play channels from there.
thread_local bool onMixingThread = false;
} // namespace

Output::~Output() {
    stopThread();
}

bool Output::start() {
    if (running_)
        return true;
    // Running before the device opens: a device that paces itself may ask for audio at once.
    running_ = true;
    if (!openDevice()) {
        running_ = false;
        return false;
    }
    if (pacing_ == Pacing::OwnThread)
        thread_ = std::thread([this] { run(); });
    return true;
}

void Output::stopThread() {
    {
        std::lock_guard lock(listMu_);
        if (!running_.exchange(false))
            return;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    closeDevice();
    std::lock_guard lock(listMu_);
    playing_.clear();
}

void Output::add(const std::shared_ptr<Channel>& ch) {
    {
        std::lock_guard lock(listMu_);
        if (std::find(playing_.begin(), playing_.end(), ch) == playing_.end())
            playing_.push_back(ch);
    }
    wake_.notify_all();
    // A sync that plays a channel runs inside a mix, which carries on by itself.
    if (!onMixingThread)
        wakeDevice();
}

void Output::setPaused(bool paused) {
    {
        std::lock_guard lock(listMu_);
        paused_ = paused;
    }
    wake_.notify_all();
    if (!paused && !onMixingThread)
        wakeDevice();
}

bool Output::wantsToPlay() {
    std::lock_guard lock(listMu_);
    return running_ && hasWork();
}

bool Output::hasWork() const {
    if (!running_)
        return true;
    if (paused_)
        return false;
    return std::any_of(playing_.begin(), playing_.end(),
                       [](const auto& ch) { return ch->state == BASS_ACTIVE_PLAYING; });
}

void Output::remove(const Channel* ch) {
    std::shared_ptr<Channel> last; // released outside the lock
    {
        std::lock_guard lock(listMu_);
        auto it = std::find_if(playing_.begin(), playing_.end(),
                               [&](const auto& p) { return p.get() == ch; });
        if (it != playing_.end()) {
            last = *it;
            playing_.erase(it);
        }
    }
    // Wait until the mixing thread has let go of its copy (also when it took the channel off
    // itself), so that the channel's decoder, descriptor and buffers are freed by the caller
    // and never while the mixer reads them.
    if (!onMixingThread) {
        std::lock_guard pass(mixMu_);
    }
}

void Output::mixBlock(float* mix, int frames) {
    // Whoever mixes is the mixing thread for the syncs that run meanwhile (the device's
    // thread, or a caller that woke the device), and only for that long.
    struct MixingHere {
        bool was = onMixingThread;
        MixingHere() { onMixingThread = true; }
        ~MixingHere() { onMixingThread = was; }
    } mixingHere;
    std::fill(mix, mix + size_t(frames) * 2, 0.0f);
    {
        std::lock_guard mixing(mixMu_);
        {
            std::lock_guard lock(listMu_);
            mixList_ = playing_;
        }
        for (const auto& ch : mixList_)
            if (!ch->mixInto(mix, frames, rate_))
                remove(ch.get());
        mixList_.clear();
    }
    for (float* s = mix; s != mix + size_t(frames) * 2; ++s)
        *s = std::clamp(*s, -1.0f, 1.0f);
}

void Output::run() {
    pthread_setname_np(pthread_self(), "vaskelo-mixer");
    const int frames = periodFrames();
    std::vector<float> mix(size_t(frames) * 2);
    while (running_) {
        {
            // Silence is not worth a wake-up: with nothing playing the device starves quietly
            // and this thread sleeps until a channel plays; play and resume wake it, the
            // timeout is only a safety net.
            std::unique_lock lock(listMu_);
            if (!hasWork()) {
                idle();
                while (!hasWork())
                    wake_.wait_for(lock, std::chrono::seconds(1));
            }
        }
        if (!running_)
            break;
        mixBlock(mix.data(), frames);
        if (!write(mix.data(), frames))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

class NullOutput : public Output {
public:
    using Output::Output;
    ~NullOutput() override { stopThread(); }

protected:
    bool openDevice() override {
        started_ = false;
        return true;
    }
    void closeDevice() override {}
    // The clock starts again with the next block, instead of racing to catch up.
    void idle() override { started_ = false; }
    bool write(const float*, int frames) override {
        using clock = std::chrono::steady_clock;
        if (!started_) {
            next_ = clock::now();
            started_ = true;
        }
        next_ += std::chrono::nanoseconds(int64_t(frames) * 1000000000 / rate());
        // After a long stall, do not race to catch up.
        if (clock::now() - next_ > std::chrono::milliseconds(200))
            next_ = clock::now();
        std::this_thread::sleep_until(next_);
        return true;
    }

private:
    bool started_ = false;
    std::chrono::steady_clock::time_point next_;
};

} // namespace

std::unique_ptr<Output> makeNullOutput(int rate) {
    return std::make_unique<NullOutput>(rate);
}

} // namespace audio
