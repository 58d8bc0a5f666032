/*
 * Implements the peaking equalizer, the FFT magnitudes and the peak meter. Control threads write
 * band parameters into atomic slots through setBand and bump a generation counter. On the
 * filtering thread, process first calls takeParameters, which redesigns the biquad coefficients
 * only when that counter or the sample rate has changed. It then filters through the two-lane
 * stereo cascade, a per-band stereo pass or a per-channel loop. fftMagnitudes reuses one FFTW plan
 * per size, shared by all threads under a mutex, with a window and buffers kept per thread.
 */
#include "audio/Dsp.h"

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <map>
#include <memory>
#include <mutex>

namespace audio {

bool PeakEq::setBand(const BASS_BFX_PEAKEQ& p) {
    // The center must be positive: a NaN fails the comparison as well. A gain of zero is accepted
    // and later designs as a pass-through band.
    if (p.lBand < 0 || p.lBand >= kMaxBands || !(p.fCenter > 0) || !std::isfinite(p.fCenter) ||
        !std::isfinite(p.fGain) || !std::isfinite(p.fBandwidth) || !std::isfinite(p.fQ) ||
        p.fQ < 0 || p.fBandwidth < 0)
        return false;
    Slot& s = slots_[size_t(p.lBand)];
    s.bandwidth.store(p.fBandwidth, std::memory_order_relaxed);
    s.q.store(p.fQ, std::memory_order_relaxed);
    s.center.store(p.fCenter, std::memory_order_relaxed);
    s.gain.store(p.fGain, std::memory_order_relaxed);
    s.channel.store(p.lChannel, std::memory_order_relaxed);
    s.used.store(true, std::memory_order_relaxed);
    int n = count_.load(std::memory_order_relaxed);
    // count_ only grows: on failure compare_exchange_weak reloads n, and the loop stops once
    // another thread has raised it far enough. With count 3, band 7 makes it 8, and band 2 leaves
    // it at 8.
    while (n <= p.lBand && !count_.compare_exchange_weak(n, p.lBand + 1)) {
    }
    // The release pairs with the acquire in takeParameters, so the stores to the slot above are
    // visible once the new generation is seen.
    generation_.fetch_add(1, std::memory_order_release);
    return true;
}

bool PeakEq::getBand(BASS_BFX_PEAKEQ& p) const {
    if (p.lBand < 0 || p.lBand >= kMaxBands)
        return false;
    const Slot& s = slots_[size_t(p.lBand)];
    // A slot that was never set reports failure rather than zeros.
    if (!s.used.load(std::memory_order_acquire))
        return false;
    p.fBandwidth = s.bandwidth.load(std::memory_order_relaxed);
    p.fQ = s.q.load(std::memory_order_relaxed);
    p.fCenter = s.center.load(std::memory_order_relaxed);
    p.fGain = s.gain.load(std::memory_order_relaxed);
    p.lChannel = s.channel.load(std::memory_order_relaxed);
    return true;
}

// Peaking filter of the audio-EQ cookbook; the bandwidth is in octaves unless a Q is given.
void PeakEq::design(Band& b, int rate) {
    const BASS_BFX_PEAKEQ& p = b.params;
    const double nyquist = rate / 2.0;
    // At 44100 Hz, a center at or above 21829.5 Hz (99% of Nyquist) passes samples through
    // unchanged, as does a gain of exactly 0 dB.
    b.identity = p.fCenter <= 0 || p.fCenter >= nyquist * 0.99 || p.fGain == 0.0f;
    if (b.identity) {
        b.b0 = 1;
        b.b1 = b.b2 = b.a1 = b.a2 = 0;
        return;
    }
    // A is the square root of the linear gain: +6 dB gives about 1.41.
    const double a = std::pow(10.0, p.fGain / 40.0);
    const double w0 = 2 * M_PI * p.fCenter / rate;
    const double sw = std::sin(w0), cw = std::cos(w0);
    double alpha;
    // A Q wins when positive. Otherwise the octave bandwidth is floored at 0.01 octave, so alpha
    // never becomes zero.
    if (p.fQ > 0)
        alpha = sw / (2 * p.fQ);
    else
        alpha = sw * std::sinh(std::log(2.0) / 2 * std::max(p.fBandwidth, 0.01f) * w0 / sw);
    // Every coefficient is divided by a0, so the difference equations assume a0 == 1; for this
    // filter b1 equals a1.
    const double a0 = 1 + alpha / a;
    b.b0 = (1 + alpha * a) / a0;
    b.b1 = -2 * cw / a0;
    b.b2 = (1 - alpha * a) / a0;
    b.a1 = -2 * cw / a0;
    b.a2 = (1 - alpha / a) / a0;
}

void PeakEq::takeParameters(int rate) {
    const uint32_t gen = generation_.load(std::memory_order_acquire);
    // Before the first call designedRate_ is 0, so the first block always designs, even though the
    // generation is still 0.
    if (gen == seen_ && rate == designedRate_)
        return;
    seen_ = gen;
    designedRate_ = rate;
    const int n = count_.load(std::memory_order_acquire);
    // bands_ grows with count_ and never shrinks; indices that were never set fall to the zeroed
    // defaults below and design as identity.
    if (int(bands_.size()) < n)
        bands_.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        const Slot& s = slots_[size_t(k)];
        Band& b = bands_[size_t(k)];
        BASS_BFX_PEAKEQ p{k, 0, 0, 0, 0, BASS_BFX_CHANALL};
        if (s.used.load(std::memory_order_relaxed)) {
            p.fBandwidth = s.bandwidth.load(std::memory_order_relaxed);
            p.fQ = s.q.load(std::memory_order_relaxed);
            p.fCenter = s.center.load(std::memory_order_relaxed);
            p.fGain = s.gain.load(std::memory_order_relaxed);
            p.lChannel = s.channel.load(std::memory_order_relaxed);
        }
        const bool wasIdentity = b.identity;
        b.params = p;
        design(b, rate);
        // A band that starts working again must not ring with state from long ago.
        if (wasIdentity && !b.identity) {
            std::fill(b.z1.begin(), b.z1.end(), 0.0);
            std::fill(b.z2.begin(), b.z2.end(), 0.0);
        }
    }
}

// Both channels in one pass: two independent filter chains keep the processor busy.
void PeakEq::processStereo(Band& b, float* data, int64_t frames) {
    // Transposed direct form II keeps two state values per channel; process has already sized z1
    // and z2 to two before calling this.
    double l1 = b.z1[0], l2 = b.z2[0], r1 = b.z1[1], r2 = b.z2[1];
    const double b0 = b.b0, b1 = b.b1, b2 = b.b2, a1 = b.a1, a2 = b.a2;
    for (int64_t i = 0; i < frames; ++i) {
        const double xl = data[2 * i], xr = data[2 * i + 1];
        const double yl = b0 * xl + l1, yr = b0 * xr + r1;
        l1 = b1 * xl - a1 * yl + l2;
        r1 = b1 * xr - a1 * yr + r2;
        l2 = b2 * xl - a2 * yl;
        r2 = b2 * xr - a2 * yr;
        data[2 * i] = float(yl);
        data[2 * i + 1] = float(yr);
    }
    b.z1[0] = l1;
    b.z2[0] = l2;
    b.z1[1] = r1;
    b.z2[1] = r2;
}

// All bands on both channels in one pass: band k of one frame overlaps band k+1 of the frame
// before, where band-by-band passes wait on each band's own feedback. Left and right share one
// two-lane register, so each multiply serves both channels with the same double arithmetic.
// Samples stay in double precision between the bands, so the result differs from separate
// passes (which store each band's output as float) only in the last bit of a float.
bool PeakEq::processStereoCascade(float* data, int64_t frames) {
    // A GCC vector extension: arithmetic on Pair runs on both lanes, left and right, at once.
    typedef double Pair __attribute__((vector_size(16)));
    struct Stage {
        Pair b0, b1, b2, a1, a2, z1, z2;
    };
    constexpr size_t kMaxStages = 32;
    Stage stages[kMaxStages];
    size_t n = 0;
    for (Band& b : bands_) {
        if (b.identity)
            continue;
        // A band on one channel, or more than 32 active bands, makes the cascade give up before
        // any sample is written, and process falls back to the per-band passes.
        if (b.params.lChannel >= 0 || n == kMaxStages)
            return false;
        if (b.z1.size() != 2) {
            b.z1.assign(2, 0.0);
            b.z2.assign(2, 0.0);
        }
        stages[n++] = {Pair{b.b0, b.b0}, Pair{b.b1, b.b1}, Pair{b.b2, b.b2},
                       Pair{b.a1, b.a1}, Pair{b.a2, b.a2}, Pair{b.z1[0], b.z1[1]},
                       Pair{b.z2[0], b.z2[1]}};
    }
    for (int64_t i = 0; i < frames; ++i) {
        Pair x = {data[2 * i], data[2 * i + 1]};
        for (size_t j = 0; j < n; ++j) {
            Stage& st = stages[j];
            const Pair y = st.b0 * x + st.z1;
            st.z1 = st.b1 * x - st.a1 * y + st.z2;
            st.z2 = st.b2 * x - st.a2 * y;
            x = y;
        }
        data[2 * i] = float(x[0]);
        data[2 * i + 1] = float(x[1]);
    }
    // State is written back in the same order of non-identity bands that filled stages.
    size_t k = 0;
    for (Band& b : bands_) {
        if (b.identity)
            continue;
        b.z1[0] = stages[k].z1[0];
        b.z1[1] = stages[k].z1[1];
        b.z2[0] = stages[k].z2[0];
        b.z2[1] = stages[k].z2[1];
        ++k;
    }
    return true;
}

void PeakEq::process(float* data, int64_t frames, int channels, int rate) {
    takeParameters(rate);
    // With no active bands the cascade still succeeds and returns each sample unchanged through
    // double and back to float.
    if (channels == 2 && processStereoCascade(data, frames))
        return;
    for (Band& b : bands_) {
        if (b.identity)
            continue;
        // State is cleared whenever the channel count changes, so a band never reads another
        // layout's history.
        if (int(b.z1.size()) != channels) {
            b.z1.assign(size_t(channels), 0.0);
            b.z2.assign(size_t(channels), 0.0);
        }
        if (channels == 2 && b.params.lChannel < 0) {
            processStereo(b, data, frames);
            continue;
        }
        // A band whose lChannel is not below channels filters nothing.
        for (int c = 0; c < channels; ++c) {
            if (b.params.lChannel >= 0 && b.params.lChannel != c)
                continue;
            double z1 = b.z1[size_t(c)], z2 = b.z2[size_t(c)];
            for (int64_t i = 0; i < frames; ++i) {
                float& s = data[i * channels + c];
                const double x = s;
                const double y = b.b0 * x + z1;
                z1 = b.b1 * x - b.a1 * y + z2;
                z2 = b.b2 * x - b.a2 * y;
                s = float(y);
            }
            b.z1[size_t(c)] = z1;
            b.z2[size_t(c)] = z2;
        }
    }
}

namespace {

std::mutex planMutex;

// Plans are created once per size and kept for the life of the process. FFTW's planner needs the
// lock; executing a plan does not. FFTW_ESTIMATE leaves the scratch arrays untouched, and later
// runs use other buffers from fftwf_alloc, which have the same alignment.
fftwf_plan planFor(int n) {
    static std::map<int, fftwf_plan> plans;
    std::lock_guard lock(planMutex);
    auto it = plans.find(n);
    if (it != plans.end())
        return it->second;
    float* in = fftwf_alloc_real(size_t(n));
    fftwf_complex* out = fftwf_alloc_complex(size_t(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
    plans[n] = plan;
    return plan;
}

} // namespace

void fftMagnitudes(const float* mono, int n, float* out) {
    fftwf_plan plan = planFor(n);
    // Per thread: the window for the last size asked, and the transform's buffers.
    thread_local int size = 0;
    thread_local std::vector<float> window;
    thread_local std::unique_ptr<float, decltype(&fftwf_free)> in(nullptr, fftwf_free);
    thread_local std::unique_ptr<fftwf_complex, decltype(&fftwf_free)> bins(nullptr, fftwf_free);
    if (size != n) {
        window.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1)));
        in.reset(fftwf_alloc_real(size_t(n)));
        bins.reset(fftwf_alloc_complex(size_t(n / 2 + 1)));
        size = n;
    }
    for (int i = 0; i < n; ++i)
        in.get()[i] = mono[i] * window[size_t(i)];
    fftwf_execute_dft_r2c(plan, in.get(), bins.get());
    // Hann window halves the amplitude; a real sine splits into two bins of half height.
    const float scale = 4.0f / float(n);
    // Writes n/2 bins and leaves out the Nyquist bin. For n = 1024, a full-scale sine peaks near
    // 1024/4 = 256 in its bin, and 256 × 4/1024 gives 1.
    for (int k = 0; k < n / 2; ++k)
        out[k] =
            std::sqrt(bins.get()[k][0] * bins.get()[k][0] + bins.get()[k][1] * bins.get()[k][1]) *
            scale;
}

// Only the first two channels are measured; a mono peak fills both halves of the result.
uint32_t peakLevel(const float* data, int64_t frames, int channels) {
    float peak[2] = {0, 0};
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < std::min(channels, 2); ++c)
            peak[c] = std::max(peak[c], std::fabs(data[i * channels + c]));
    if (channels == 1)
        peak[1] = peak[0];
    // Values are clamped at 1.0, so the largest is 32768. The left peak goes in the low 16 bits
    // and the right in the high: a left peak of 0.5 gives 16384.
    auto scaled = [](float v) { return uint32_t(std::lround(std::min(v, 1.0f) * 32768.0f)); };
    return scaled(peak[0]) | (scaled(peak[1]) << 16);
}

} // namespace audio
