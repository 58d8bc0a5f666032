#include "audio/Output.h"

#include <algorithm>
#include <chrono>

namespace audio {

Output::~Output() {
    stopThread();
}

bool Output::start() {
    if (running_)
        return true;
    if (!openDevice())
        return false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void Output::stopThread() {
    if (!running_.exchange(false))
        return;
    if (thread_.joinable())
        thread_.join();
    closeDevice();
    std::lock_guard lock(listMu_);
    playing_.clear();
}

void Output::add(const std::shared_ptr<Channel>& ch) {
    std::lock_guard lock(listMu_);
    if (std::find(playing_.begin(), playing_.end(), ch) == playing_.end())
        playing_.push_back(ch);
}

namespace {
// Set on the mixing thread, whose syncs may stop or free their own channel.
thread_local bool onMixingThread = false;
} // namespace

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

void Output::run() {
    onMixingThread = true;
    const int frames = periodFrames();
    std::vector<float> mix(size_t(frames) * 2);
    std::vector<std::shared_ptr<Channel>> list;
    while (running_) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        if (!paused_) {
            std::lock_guard mixing(mixMu_);
            {
                std::lock_guard lock(listMu_);
                list = playing_;
            }
            for (const auto& ch : list)
                if (!ch->mixInto(mix.data(), frames, rate_))
                    remove(ch.get());
            list.clear();
        }
        for (float& s : mix)
            s = std::clamp(s, -1.0f, 1.0f);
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
