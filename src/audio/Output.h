// An output device with its own mixing thread: it pulls every playing channel, converts it
// to the device rate in stereo float, mixes, and hands the block to the device, whose write
// paces the loop ("No sound" paces itself on a clock).
#pragma once

#include "audio/Channel.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio {

class Output {
public:
    explicit Output(int rate) : rate_(rate) {}
    virtual ~Output();

    bool start();
    void stopThread();
    void add(const std::shared_ptr<Channel>& ch);
    void remove(const Channel* ch);
    void setPaused(bool paused) { paused_ = paused; }
    int rate() const { return rate_; }
    // Frames between what the mixer has produced and what is heard, at the output rate.
    virtual int latencyFrames() const { return periodFrames(); }
    int periodFrames() const { return rate_ / 100; }

protected:
    virtual bool openDevice() = 0;
    virtual void closeDevice() = 0;
    // Blocks until the device has taken the block (or its time has passed).
    virtual bool write(const float* stereo, int frames) = 0;

private:
    void run();

    const int rate_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::mutex listMu_;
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
// sink empty = the server's default sink; null when the server cannot be reached.
std::unique_ptr<Output> makePulseOutput(int rate, const std::string& sink);

} // namespace audio
