// What the main window's gauges and spectrum see of a running recording: the peaks of each
// channel since the last look, and the spectrum of the latest frames.
#include "recording/RecordingMonitor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using recording::RecordingMonitor;

std::vector<int16_t> sine(int frames, int channels, double hz, const double* amplitude) {
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[size_t(f * channels + c)] =
                int16_t(std::lround(amplitude[c] * 32767 * std::sin(2 * M_PI * hz * f / 44100)));
    return s;
}

TEST(RecordingMonitor, LevelsPerChannelSinceTheLastLook) {
    RecordingMonitor m;
    EXPECT_EQ(m.takeLevel(), 0u) << "nothing recorded yet";
    const double amps[] = {0.5, 0.25};
    const auto block = sine(882, 2, 1000, amps);
    m.take(block.data(), 882, 2);
    const uint32_t level = m.takeLevel();
    EXPECT_NEAR(int(level & 0xFFFF), 16384, 40);
    EXPECT_NEAR(int(level >> 16), 8192, 40);
    EXPECT_EQ(m.takeLevel(), 0u) << "a look takes the peaks away";
    const double mono[] = {0.75};
    const auto one = sine(882, 1, 1000, mono);
    m.take(one.data(), 882, 1);
    const uint32_t both = m.takeLevel();
    EXPECT_EQ(both & 0xFFFF, both >> 16) << "a mono recording moves both gauges";
    EXPECT_NEAR(int(both & 0xFFFF), 24575, 40);
}

TEST(RecordingMonitor, SpectrumOfTheLatestFrames) {
    RecordingMonitor m;
    std::vector<float> out(RecordingMonitor::kFftFrames / 2);
    m.fft(out.data());
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    // 1 kHz first, then 5 kHz in blocks of 20 ms: the ring holds only the newer tone.
    const double amps[] = {0.5, 0.5};
    for (double hz : {1000.0, 5000.0})
        for (int i = 0; i < 10; ++i) {
            const auto block = sine(882, 2, hz, amps);
            m.take(block.data(), 882, 2);
        }
    m.fft(out.data());
    const size_t loudest = size_t(std::max_element(out.begin(), out.end()) - out.begin());
    EXPECT_NEAR(double(loudest), 5000.0 * 4096 / 44100, 1.5);
    EXPECT_NEAR(out[loudest], 0.5, 0.15);
    EXPECT_LT(out[size_t(std::lround(1000.0 * 4096 / 44100))], 0.01);
}

} // namespace
