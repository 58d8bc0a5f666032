#include "audio/ioroutines.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"

HSTREAM eq_Channel = 0;
HFX fxEQ = 0;
BASS_BFX_PEAKEQ FX_peak{};
const float EqCentres[11] = {60, 170, 310, 600, 800, 1000, 2000, 3000, 6000, 13000, 16000};

namespace {
bool equalizerActive() {
    return iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 0) == 1;
}
} // namespace

void RemoveEqualizer() {
    BASS_ChannelRemoveFX(eq_Channel, fxEQ);
    fxEQ = 0;
}

void init_Equalizer(const int values[11]) {
    if (!equalizerActive())
        return;
    RemoveEqualizer();
    fxEQ = BASS_ChannelSetFX(eq_Channel, BASS_FX_BFX_PEAKEQ, 0);
    FX_peak = BASS_BFX_PEAKEQ{0, 2.5f, 0.0f, EqCentres[0], 0.0f, BASS_BFX_CHANALL};
    for (int band = 0; band < 11; ++band) {
        FX_peak.lBand = band;
        FX_peak.fCenter = EqCentres[band];
        BASS_FXSetParameters(fxEQ, &FX_peak);
    }
    for (int band = 0; band < 11; ++band)
        UpdateEQ(band, values[band]);
}

void UpdateEQ(int band, int value) {
    if (!equalizerActive())
        return;
    FX_peak.lBand = band;
    BASS_FXGetParameters(fxEQ, &FX_peak);
    FX_peak.fGain = float(value - 10);
    BASS_FXSetParameters(fxEQ, &FX_peak);
}
