// An output device and its mixer: the mixer pulls every playing channel, converts it to the
// device rate in stereo float and mixes. Either the output's own thread mixes and hands each
// block to the device, whose write paces the loop ("No sound" paces itself on a clock), or the
// device asks for blocks from its own thread (the sound server's requests). While no channel
// plays nothing is mixed and the device gets nothing.
#pragma once

#include "audio/Channel.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio {

class Output {
public:
    enum class Pacing {
        OwnThread, // a thread mixes and calls write()
        Device,    // the device calls mixBlock() when it wants more
    };
    // periodMs: the block the mixer hands to the device at a time.
    explicit Output(int rate, int periodMs = 10, Pacing pacing = Pacing::OwnThread)
        : rate_(rate), periodMs_(periodMs), pacing_(pacing) {}
    virtual ~Output();

    bool start();
    void stopThread();
    // Adds a channel to the mix (or wakes the mixer for one that plays again).
    void add(const std::shared_ptr<Channel>& ch);
    void remove(const Channel* ch);
    void setPaused(bool paused);
    int rate() const { return rate_; }
    // Frames between what the mixer has produced and what is heard, at the output rate.
    virtual int latencyFrames() const { return periodFrames(); }
    int periodFrames() const { return rate_ * periodMs_ / 1000; }

protected:
    virtual bool openDevice() = 0;
    virtual void closeDevice() = 0;
    // Own thread: blocks until the device has taken the block (or its time has passed).
    virtual bool write(const float*, int) { return false; }
    // Own thread: the mixer goes to sleep; nothing will be written until a channel plays.
    virtual void idle() {}
    // Device pacing: a channel plays (again) after the device may have stopped asking.
    virtual void wakeDevice() {}

    bool running() const { return running_; }
    // A channel plays and the output is not paused.
    bool wantsToPlay();
    // Mixes the next `frames` of every playing channel into `mix`, clamped to [-1, 1].
    void mixBlock(float* mix, int frames);

private:
    void run();
    // Under listMu_: a channel to mix, or the thread to end.
    bool hasWork() const;

    const int rate_;
    const int periodMs_;
    const Pacing pacing_;
    std::vector<std::shared_ptr<Channel>> mixList_; // the mixer's copy of playing_
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::mutex listMu_;
    std::condition_variable wake_; // with listMu_
    std::vector<std::shared_ptr<Channel>> playing_;
    // Held by the mixing thread while it uses its copy of the playing channels.
    std::mutex mixMu_;
};

// Device 0: consumes audio in real time against the steady clock.
std::unique_ptr<Output> makeNullOutput(int rate);

struct DeviceEntry {
    std::string name;
    std::string driver; // sink name for PulseAudio
};
// PulseAudio sinks; empty when no server answers or PulseAudio is not built.
std::vector<DeviceEntry> pulseDevices();
// sink empty = the server's default sink. The stream takes the sink's own rate and sample
// format, so the server neither resamples nor converts; `rate` serves when the sink cannot be
// asked. Null when the server cannot be reached.
std::unique_ptr<Output> makePulseOutput(int rate, const std::string& sink);

} // namespace audio
