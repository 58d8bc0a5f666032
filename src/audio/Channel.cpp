/*
 * Implements playable channels that produce interleaved float frames and feed them into a stereo
 * output mix. pull() drives each subclass's readFrames(): FileStream reads from a decoder,
 * ProcStream from a callback or silence, and TempoStream runs SoundTouch over another channel's
 * pull(). pull() also applies effects, records history, fires position and end syncs, and handles
 * looping. On the mixing thread, mixInto() pulls kBlock-frame blocks, converts them with
 * swresample to stereo at the output rate into fifo_, and adds them to the mix scaled by volume.
 * seek() and resetMix() drop the FIFO and the converter so that no audio from before a seek is
 * mixed.
 */
#include "audio/Channel.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}
#include <SoundTouch.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace audio {

namespace {
// Ring capacity in frames for remember() and recent(). recent() clamps its skip so that the window
// it reads stays inside the ring.
constexpr size_t kHistoryFrames = 32768;
// Number of frames pulled per step, both by mixInto() and by TempoStream::readFrames().
constexpr int64_t kBlock = 1024;
} // namespace

Channel::Channel(DWORD f, int r, int c) : flags(f), rate(r), channels(c) {
    // The ring is interleaved, with channels samples per frame, and remember() indexes it as slot
    // * channels.
    history_.assign(kHistoryFrames * size_t(channels), 0.0f);
}

Channel::~Channel() {
    if (swr_)
        swr_free(&swr_);
}

bool Channel::setAttribute(DWORD attrib, float value) {
    if (attrib == BASS_ATTRIB_VOL) {
        // NaN or infinity becomes silence; anything else is clamped to [0, 1], so 1.5 becomes 1.
        volume = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
        return true;
    }
    return false;
}

bool Channel::getAttribute(DWORD attrib, float& value) const {
    if (attrib == BASS_ATTRIB_VOL) {
        value = volume;
        return true;
    }
    if (attrib == BASS_ATTRIB_FREQ) {
        value = float(rate);
        return true;
    }
    return false;
}

// Matches on the low 16 bits of each sync's type, so flag bits such as BASS_SYNC_ONETIME do not
// block a match. A position sync fires only when its frame is in (from, to]: with from=1000 and
// to=2024, a sync at 1000 is skipped and one at 2024 fires. End syncs ignore the range.
void Channel::fireSyncs(DWORD type, int64_t from, int64_t to) {
    // Copy first: a sync may remove syncs or seek this channel.
    std::vector<Sync> due;
    for (const Sync& s : syncs) {
        const DWORD base = s.type & 0xffff;
        if (base != type)
            continue;
        if (type == BASS_SYNC_POS && !(s.frame > from && s.frame <= to))
            continue;
        due.push_back(s);
    }
    for (const Sync& s : due) {
        // The one-time sync leaves the list before its callback runs.
        if (s.type & BASS_SYNC_ONETIME)
            std::erase_if(syncs, [&](const Sync& x) { return x.handle == s.handle; });
        s.proc(s.handle, handle, 0, s.user);
    }
}

// want is capped at the distance to the next position sync, so every read stops exactly on a sync
// frame. Example: at position 500 with a sync at 800, a 1024-frame request reads 300 frames, fires
// the sync, then reads the remaining 724.
int64_t Channel::pull(float* out, int64_t frames) {
    int64_t done = 0;
    int emptyLoops = 0;
    while (done < frames && !ended_) {
        const int64_t from = positionFrames();
        int64_t want = frames - done;
        for (const Sync& s : syncs)
            if ((s.type & 0xffff) == BASS_SYNC_POS && s.frame > from)
                want = std::min(want, s.frame - from);
        // A read of zero frames means the channel has no more data for now.
        const int64_t n = readFrames(out + done * channels, want);
        if (n > 0) {
            for (Fx& fx : effects)
                fx.eq->process(out + done * channels, n, channels, rate);
            remember(out + done * channels, n);
            done += n;
            emptyLoops = 0;
            fireSyncs(BASS_SYNC_POS, from, positionFrames());
            continue;
        }
        // The end sync fires on every empty read, including the one just before a loop seek.
        fireSyncs(BASS_SYNC_END, 0, 0);
        // emptyLoops counts consecutive empty reads and is reset after any successful read. A
        // looping channel seeks to the start once; if the read from the start is empty as well,
        // the second pass ends the channel instead of spinning.
        if ((flags & BASS_SAMPLE_LOOP) && lengthFrames() > 0 && ++emptyLoops < 2) {
            seekFrames(0);
            continue;
        }
        if (positionFrames() >= lengthFrames() || emptyLoops >= 2 || !(flags & BASS_SAMPLE_LOOP))
            ended_ = true;
    }
    return done;
}

bool Channel::seek(int64_t frame) {
    if (frame < 0)
        return false;
    // Beyond an estimated end, the exact length decides.
    if (lengthFrames() > 0 && frame > lengthFrames())
        settleLength();
    if (lengthFrames() > 0 && frame > lengthFrames())
        return false;
    if (!seekFrames(frame))
        return false;
    // Clearing ended_ lets pull() read again. Dropping the FIFO and the converter discards
    // buffered audio and converter delay from before the seek; ensureResampler() rebuilds the
    // converter on the next mix.
    ended_ = false;
    fifo_.clear();
    if (swr_)
        swr_free(&swr_);
    return true;
}

void Channel::resetMix() {
    fifo_.clear();
    if (swr_)
        swr_free(&swr_);
}

void Channel::remember(const float* data, int64_t frames) {
    // Only what is played is measured later; decoding channels are measured on the spot.
    if (isDecode())
        return;
    std::lock_guard lock(historyMu_);
    const size_t ch = size_t(channels);
    size_t done = 0;
    // Only the newest kHistoryFrames frames can survive. With 40000 frames, data skips the oldest
    // 7232, and the remaining 32768 fill the ring.
    const size_t total = size_t(std::min<int64_t>(frames, int64_t(kHistoryFrames)));
    data += (size_t(frames) - total) * ch;
    // Writes in at most two copies, split where the slot reaches the end of the ring. historyPos_
    // counts every frame ever written and is reduced modulo the ring size only for indexing.
    while (done < total) {
        const size_t slot = historyPos_ % kHistoryFrames;
        const size_t n = std::min(total - done, kHistoryFrames - slot);
        std::memcpy(&history_[slot * ch], data + done * ch, n * ch * sizeof(float));
        done += n;
        historyPos_ += n;
    }
}

// Returns frames frames ending skipFrames frames before the newest one written.
void Channel::recent(std::vector<float>& out, int frames, int skipFrames) const {
    std::lock_guard lock(historyMu_);
    const size_t ch = size_t(channels);
    out.assign(size_t(frames) * ch, 0.0f);
    skipFrames = std::clamp(skipFrames, 0, int(kHistoryFrames) - frames);
    const int64_t end = int64_t(historyPos_) - skipFrames;
    // Frames before the first one ever written stay silent; the rest is copied in at most two
    // runs, split where the ring wraps.
    int i = int(std::max<int64_t>(0, frames - end));
    while (i < frames) {
        const size_t slot = size_t(end - frames + i) % kHistoryFrames;
        const int n = int(std::min<size_t>(size_t(frames - i), kHistoryFrames - slot));
        std::memcpy(&out[size_t(i) * ch], &history_[slot * ch], size_t(n) * ch * sizeof(float));
        i += n;
    }
}

// Reuses the converter while the output rate is unchanged. The input uses the default layout for
// this channel's channel count and the output is stereo, both in float, so swresample does the up-
// or downmix.
bool Channel::ensureResampler(int outRate) {
    if (swr_ && swrOutRate_ == outRate)
        return true;
    if (swr_)
        swr_free(&swr_);
    AVChannelLayout in, outLayout;
    av_channel_layout_default(&in, channels);
    av_channel_layout_default(&outLayout, 2);
    if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &in, AV_SAMPLE_FMT_FLT,
                            rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
        if (swr_)
            swr_free(&swr_);
        // A stopped state makes mixInto() report that the channel has left the output.
        state = BASS_ACTIVE_STOPPED;
        return false;
    }
    swrOutRate_ = outRate;
    return true;
}

bool Channel::mixInto(float* mix, int frames, int outRate) {
    // A control call that holds the channel (a long seek) costs this channel one period of
    // silence instead of stalling every other channel on the output.
    std::unique_lock lock(mu, std::defer_lock);
    // Waits at most about 3 ms in 200 µs steps. On timeout it returns true, so the channel stays
    // on the output but adds nothing this period.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A paused channel returns true and stays on the output; a stopped one returns false.
    if (state != BASS_ACTIVE_PLAYING)
        return state != BASS_ACTIVE_STOPPED;
    if (!ensureResampler(outRate))
        return false;
    // fifo_ holds stereo frames, so size / 2 is the number of frames already buffered.
    while (int64_t(fifo_.size()) / 2 < frames) {
        scratch_.resize(size_t(kBlock) * size_t(channels));
        // Once the channel has ended, n is 0, and swr_convert with null input flushes the samples
        // the converter still holds.
        const int64_t n = ended_ ? 0 : pull(scratch_.data(), kBlock);
        if (state != BASS_ACTIVE_PLAYING) // a sync stopped or paused the channel
            break;
        // A mix-time sync that seeks (a loop end) resets the resampler inside pull().
        if (!ensureResampler(outRate))
            return false;
        // Makes room for the converter's upper bound plus a margin, then trims fifo_ to what was
        // actually produced.
        const int room = swr_get_out_samples(swr_, int(n)) + 16;
        const size_t old = fifo_.size();
        fifo_.resize(old + size_t(room) * 2);
        uint8_t* o = reinterpret_cast<uint8_t*>(fifo_.data() + old);
        const uint8_t* i = reinterpret_cast<const uint8_t*>(scratch_.data());
        const int got = swr_convert(swr_, &o, room, n > 0 ? &i : nullptr, int(n));
        fifo_.resize(old + size_t(std::max(got, 0)) * 2);
        // With no new input and nothing flushed, the loop stops; the part of the period that
        // cannot be filled stays silent.
        if (n == 0 && got <= 0)
            break;
    }
    const int have = std::min<int>(frames, int(fifo_.size() / 2));
    const float vol = volume;
    // The channel adds into mix rather than overwriting it, so several channels sum into one
    // buffer.
    for (int k = 0; k < have * 2; ++k)
        mix[k] += fifo_[size_t(k)] * vol;
    fifo_.erase(fifo_.begin(), fifo_.begin() + have * 2);
    // The channel leaves the output only after its last flushed frame has been mixed.
    if (ended_ && fifo_.empty()) {
        state = BASS_ACTIVE_STOPPED;
        return false;
    }
    return true;
}

// ---- FileStream ----

FileStream::FileStream(std::unique_ptr<Decoder> dec, DWORD f)
    : Channel(f, dec->rate(), dec->channels()), dec_(std::move(dec)) {}

int64_t FileStream::positionFrames() const {
    return dec_->position();
}
int64_t FileStream::lengthFrames() const {
    return dec_->lengthFrames();
}
int64_t FileStream::readFrames(float* out, int64_t frames) {
    return dec_->read(out, frames);
}
void FileStream::settleLength() {
    dec_->waitForExactLength();
}
bool FileStream::lengthIsExact() const {
    return dec_->lengthIsExact();
}
bool FileStream::seekFrames(int64_t frame) {
    return dec_->seek(frame);
}

// ---- ProcStream ----

ProcStream::ProcStream(int r, int c, DWORD f, STREAMPROC proc, void* user)
    : Channel(f, r, c), proc_(proc), user_(user) {}

// Without a callback, it produces endless silence, advances the position, and reports a length of
// 0.
int64_t ProcStream::readFrames(float* out, int64_t frames) {
    if (!proc_) {
        std::fill(out, out + frames * channels, 0.0f);
        pos_ += frames;
        return frames;
    }
    // After the callback signals its end, every read returns 0, which pull() treats as the end.
    if (done_)
        return 0;
    const bool isFloat = flags & BASS_SAMPLE_FLOAT;
    // Request size in bytes. For example, 1024 frames of 16-bit stereo is 4096 bytes.
    const DWORD bytes = DWORD(frames * bytesPerFrame());
    DWORD got;
    if (isFloat) {
        got = proc_(handle, out, bytes, user_);
    } else {
        ints_.resize(size_t(frames * channels));
        got = proc_(handle, ints_.data(), bytes, user_);
    }
    if (got & BASS_STREAMPROC_END)
        done_ = true;
    // The end bit is stripped from the byte count, and the count is converted to whole frames
    // capped at the request; a trailing partial frame is dropped.
    const int64_t n =
        std::min<int64_t>((got & ~BASS_STREAMPROC_END) / DWORD(bytesPerFrame()), frames);
    if (!isFloat)
        for (int64_t i = 0; i < n * channels; ++i)
            out[i] = ints_[size_t(i)] / 32768.0f;
    pos_ += n;
    return n;
}

// ---- TempoStream ----

TempoStream::TempoStream(std::shared_ptr<Channel> src, DWORD f)
    : Channel(f | (src->flags & BASS_SAMPLE_FLOAT), src->rate, src->channels),
      st_(std::make_unique<soundtouch::SoundTouch>()), freq_(float(src->rate)) {
    source = std::move(src);
    ctype = BASS_CTYPE_STREAM_TEMPO;
    filename = source->filename;
    // applied_ starts neutral (tempo 0, pitch 0, the source rate), matching bypass_ = true. seen_
    // and generation_ both start at 0, so takeSettings() changes nothing until the first
    // setAttribute().
    applied_.freq = float(rate);
    st_->setSampleRate(uint(rate));
    st_->setChannels(uint(channels));
    // The quick search for the best overlap costs a third of the full one and is not heard
    // on music; it keeps tempo changes cheap enough to leave on for every title.
    st_->setSetting(SETTING_USE_QUICKSEEK, 1);
}

TempoStream::~TempoStream() = default;

void TempoStream::takeSettings() {
    // The acquire load pairs with the release increment in setAttribute(), so settings are copied
    // over only after a change.
    const uint32_t gen = generation_.load(std::memory_order_acquire);
    if (gen == seen_)
        return;
    seen_ = gen;
    applied_ = requested();
    st_->setTempoChange(applied_.tempo);
    st_->setPitchSemiTones(double(applied_.pitch));
    // The rate ratio is freq / rate. For example, a frequency of 48000 on a 44100 stream gives
    // about 1.088.
    st_->setRate(double(applied_.freq) / rate);
    // Tempo alone leaves the rate stage at 1:1, where its interpolation copies the samples
    // exactly; the anti-alias filter would only cost time there.
    const bool transposes = applied_.pitch != 0.0f || applied_.freq != float(rate);
    st_->setSetting(SETTING_USE_AA_FILTER, transposes ? 1 : 0);
    // A non-neutral setting leaves bypass here, but returning to neutral does not re-enable it.
    // Only seekFrames() turns bypass back on, after it has emptied the processor.
    if (!applied_.neutral(rate))
        bypass_ = false;
}

bool TempoStream::setAttribute(DWORD attrib, float value) {
    if (!std::isfinite(value))
        return false;
    switch (attrib) {
    case BASS_ATTRIB_TEMPO:
        // Tempo is a percentage change from -95 to 5000. Pitch is in semitones, ±60. Frequency
        // ranges from 5% to 20 times the rate, so 2205 to 882000 at 44100.
        tempo_ = std::clamp(value, -95.0f, 5000.0f);
        break;
    case BASS_ATTRIB_TEMPO_PITCH:
        pitch_ = std::clamp(value, -60.0f, 60.0f);
        break;
    case BASS_ATTRIB_TEMPO_FREQ:
    case BASS_ATTRIB_FREQ:
        freq_ = std::clamp(value, float(rate) * 0.05f, float(rate) * 20.0f);
        break;
    default:
        return Channel::setAttribute(attrib, value);
    }
    // Only tempo, pitch and frequency bump the generation; volume goes straight to Channel.
    generation_.fetch_add(1, std::memory_order_release);
    return true;
}

bool TempoStream::getAttribute(DWORD attrib, float& value) const {
    switch (attrib) {
    case BASS_ATTRIB_TEMPO:
        value = tempo_;
        return true;
    case BASS_ATTRIB_TEMPO_PITCH:
        value = pitch_;
        return true;
    case BASS_ATTRIB_TEMPO_FREQ:
    case BASS_ATTRIB_FREQ:
        value = freq_;
        return true;
    default:
        return Channel::getAttribute(attrib, value);
    }
}

int64_t TempoStream::positionFrames() const {
    // The source is a separate channel with its own mutex, which it takes for every call.
    std::lock_guard lock(source->mu);
    const int64_t pos = source->positionFrames();
    if (bypass_)
        return pos;
    // Frames still inside the processor have been read from the source but not yet played.
    const double ratio = (1.0 + applied_.tempo / 100.0) * (applied_.freq / rate);
    // Output frames ready in the processor are converted back to source frames through ratio. At
    // +50 % tempo, 1000 ready frames stand for 1500 source frames. The result is clamped at 0.
    const double held = st_->numUnprocessedSamples() + st_->numSamples() * ratio;
    return std::max<int64_t>(0, pos - int64_t(std::llround(held)));
}

int64_t TempoStream::lengthFrames() const {
    std::lock_guard lock(source->mu);
    return source->lengthFrames();
}

void TempoStream::settleLength() {
    std::lock_guard lock(source->mu);
    source->settleLength();
}

bool TempoStream::lengthIsExact() const {
    std::lock_guard lock(source->mu);
    return source->lengthIsExact();
}

int64_t TempoStream::readFrames(float* out, int64_t frames) {
    std::lock_guard lock(source->mu);
    takeSettings();
    if (bypass_)
        return source->pull(out, frames);
    buf_.resize(size_t(kBlock) * size_t(channels));
    // Feeds the processor in kBlock blocks until enough output is ready. At the source's end,
    // flush() pushes out the processed tail.
    while (int64_t(st_->numSamples()) < frames && !sourceEnded_) {
        const int64_t n = source->pull(buf_.data(), kBlock);
        if (n > 0) {
            st_->putSamples(buf_.data(), uint(n));
        } else {
            st_->flush();
            sourceEnded_ = true;
        }
    }
    // The result may be short of frames, and it is 0 once the tail is drained, which pull() treats
    // as the end.
    return st_->receiveSamples(out, uint(frames));
}

bool TempoStream::seekFrames(int64_t frame) {
    std::lock_guard lock(source->mu);
    if (!source->seek(frame))
        return false;
    // The processor is cleared, so bypass can safely resume if the settings are neutral.
    st_->clear();
    sourceEnded_ = false;
    takeSettings();
    bypass_ = applied_.neutral(rate);
    return true;
}

} // namespace audio
