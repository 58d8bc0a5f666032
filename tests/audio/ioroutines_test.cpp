// The shared equalizer routines: bands built on the playing channel only when the equalizer
// is switched on, and a band value of 16 raising its centre by 6 dB.
#include "AudioFixtures.h"
#include "audio/ioroutines.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double rmsAfterHalf(DWORD h) {
    const std::vector<float> v = fixtures::readAll(h);
    double sum = 0;
    for (size_t i = v.size() / 2; i < v.size(); ++i)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(v.size() - v.size() / 2));
}

TEST(IoRoutines, EqualizerFollowsItsSwitchAndValues) {
    testsupport::ScratchHome home;
    QTemporaryDir dir;
    const QString tone = dir.path() + QStringLiteral("/tone.wav");
    ASSERT_TRUE(fixtures::makeTone(tone, 1.0, 1000, 44100, 2));
    const QByteArray name = tone.toUtf8();
    auto open = [&] {
        return BASS_StreamCreateFile(FALSE, name.constData(), 0, 0,
                                     BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    };
    const DWORD plain = open();
    const double flat = rmsAfterHalf(plain);
    BASS_StreamFree(plain);

    int values[11] = {10, 10, 10, 10, 10, 16, 10, 10, 10, 10, 10};
    eq_Channel = open();
    setIniInt(SettingsKeys::kSettings, QStringLiteral("equalizer_isaktiv"), 0);
    init_Equalizer(values);
    EXPECT_EQ(fxEQ, 0u) << "switched off: no effect";

    setIniInt(SettingsKeys::kSettings, QStringLiteral("equalizer_isaktiv"), 1);
    init_Equalizer(values);
    ASSERT_NE(fxEQ, 0u);
    BASS_BFX_PEAKEQ p{10, 0, 0, 0, 0, 0};
    ASSERT_TRUE(BASS_FXGetParameters(fxEQ, &p));
    EXPECT_EQ(p.fCenter, 16000.0f);
    EXPECT_EQ(p.fBandwidth, 2.5f);
    EXPECT_NEAR(20 * std::log10(rmsAfterHalf(eq_Channel) / flat), 6.0, 0.5);

    BASS_ChannelSetPosition(eq_Channel, 0, BASS_POS_BYTE);
    UpdateEQ(5, 10);
    EXPECT_NEAR(20 * std::log10(rmsAfterHalf(eq_Channel) / flat), 0.0, 0.2);
    RemoveEqualizer();
    BASS_StreamFree(eq_Channel);
}

} // namespace
