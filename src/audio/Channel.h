// Channels of the layer: a file stream over a decoder, a tempo stream over a decoding
// channel, and a callback stream. Decoding state is guarded by the channel's own recursive
// mutex (a sync may seek its channel from the mixing thread); play state and volume are atomic.
#pragma once

#include "audio/Decoder.h"
#include "audio/Dsp.h"
#include "audio/bass.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SwrContext;
namespace soundtouch {
class SoundTouch;
}

namespace audio {

class Channel {
public:
    Channel(DWORD flags, int rate, int channels);
    virtual ~Channel();

    DWORD handle = 0;
    const DWORD flags;
    const int rate;
    const int channels;
    DWORD ctype = BASS_CTYPE_STREAM;
    std::string filename;
    std::shared_ptr<Channel> source; // the decoding channel under a tempo stream

    bool isDecode() const { return flags & BASS_STREAM_DECODE; }
    int bytesPerFrame() const { return channels * ((flags & BASS_SAMPLE_FLOAT) ? 4 : 2); }

    std::recursive_mutex mu;
    std::atomic<DWORD> state{BASS_ACTIVE_STOPPED};
    std::atomic<float> volume{1.0f};

    // ---- under mu ----
    // Processed frames (decoder or tempo, effects, syncs, looping); 0 at the end.
    int64_t pull(float* out, int64_t frames);
    bool seek(int64_t frame);
    virtual int64_t positionFrames() const = 0;
    virtual int64_t lengthFrames() const = 0;
    // Waits for the exact length where only an estimate is known yet.
    virtual void settleLength() {}
    // ---- without mu, any thread ----
    // Whether a seek to this frame would first wait for the decoder's background scan, and
    // that wait.
    virtual bool seekWouldWait(int64_t /*frame*/) const { return false; }
    virtual void waitUntilSeekable(int64_t /*frame*/) const {}
    // ---- under mu again ----
    virtual bool lengthIsExact() const { return true; }
    virtual bool setAttribute(DWORD attrib, float value);
    virtual bool getAttribute(DWORD attrib, float& value) const;
    bool ended() const { return ended_; }

    struct Sync {
        HSYNC handle;
        DWORD type;
        int64_t frame;
        SYNCPROC proc;
        void* user;
    };
    std::vector<Sync> syncs;
    struct Fx {
        HFX handle;
        int priority;
        std::shared_ptr<PeakEq> eq; // shared with the handle registry for lock-free changes
    };
    std::vector<Fx> effects;

    // Mixes `frames` frames at `outRate` stereo into `mix` (mixing thread, takes mu).
    // Returns false when the channel has finished and leaves the output.
    bool mixInto(float* mix, int frames, int outRate);
    void resetMix();

    // Recent processed frames for levels and the spectrum (any thread).
    void recent(std::vector<float>& out, int frames, int skipFrames) const;

protected:
    virtual int64_t readFrames(float* out, int64_t frames) = 0;
    virtual bool seekFrames(int64_t frame) = 0;

private:
    void fireSyncs(DWORD type, int64_t from, int64_t to);
    // (Re)creates the converter to the output's rate; false stops the channel.
    bool ensureResampler(int outRate);
    void remember(const float* data, int64_t frames);

    bool ended_ = false;
    SwrContext* swr_ = nullptr;
    int swrOutRate_ = 0;
    std::vector<float> fifo_;    // converted output frames, stereo
    std::vector<float> scratch_; // channel-format frames

    mutable std::mutex historyMu_;
    std::vector<float> history_; // ring of recent frames
    size_t historyPos_ = 0;      // frames written in total (mod ring)
};

class FileStream : public Channel {
public:
    FileStream(std::unique_ptr<Decoder> dec, DWORD flags);
    int64_t positionFrames() const override;
    int64_t lengthFrames() const override;
    void settleLength() override;
    bool lengthIsExact() const override;
    bool seekWouldWait(int64_t frame) const override { return dec_->seekWouldWait(frame); }
    void waitUntilSeekable(int64_t frame) const override { dec_->waitUntilSeekable(frame); }

protected:
    int64_t readFrames(float* out, int64_t frames) override;
    bool seekFrames(int64_t frame) override;

private:
    const std::unique_ptr<Decoder> dec_;
};

// Produces silence, or pulls from a user callback.
class ProcStream : public Channel {
public:
    ProcStream(int rate, int channels, DWORD flags, STREAMPROC proc, void* user);
    int64_t positionFrames() const override { return pos_; }
    int64_t lengthFrames() const override { return 0; }

protected:
    int64_t readFrames(float* out, int64_t frames) override;
    bool seekFrames(int64_t) override { return false; }

private:
    STREAMPROC proc_;
    void* user_;
    int64_t pos_ = 0;
    bool done_ = false;
    std::vector<int16_t> ints_;
};

// Tempo, pitch and rate are set from any thread without the channel's lock; the processor
// takes them over before its next block.
class TempoStream : public Channel {
public:
    TempoStream(std::shared_ptr<Channel> src, DWORD flags);
    ~TempoStream() override;
    int64_t positionFrames() const override;
    int64_t lengthFrames() const override;
    void settleLength() override;
    bool lengthIsExact() const override;
    bool seekWouldWait(int64_t frame) const override { return source->seekWouldWait(frame); }
    void waitUntilSeekable(int64_t frame) const override { source->waitUntilSeekable(frame); }
    bool setAttribute(DWORD attrib, float value) override;
    bool getAttribute(DWORD attrib, float& value) const override;
    float rateRatio() const { return freq_.load() / float(rate); }

protected:
    int64_t readFrames(float* out, int64_t frames) override;
    bool seekFrames(int64_t frame) override;

private:
    struct Settings {
        float tempo = 0, pitch = 0, freq = 0;
        bool neutral(int rate) const { return tempo == 0 && pitch == 0 && freq == float(rate); }
    };
    Settings requested() const { return {tempo_.load(), pitch_.load(), freq_.load()}; }
    void takeSettings();

    std::unique_ptr<soundtouch::SoundTouch> st_;
    bool bypass_ = true;
    bool sourceEnded_ = false;
    std::atomic<float> tempo_{0}, pitch_{0}, freq_;
    std::atomic<uint32_t> generation_{0};
    // Under mu: what the processor works with.
    uint32_t seen_ = 0;
    Settings applied_;
    std::vector<float> buf_;
};

} // namespace audio
