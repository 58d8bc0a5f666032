/*
 * Keeps one peaking-equalizer effect on the channel in eq_Channel and converts band values to and
 * from the stored setting string. Playback hands each new stream to CallEqualizer, which removes
 * the old effect and, while the equalizer setting is 1, loads the stored string into eqValues and
 * choose_index. It then puts on a flat effect and raises each band through UpdateEQ. fxEQ and
 * FX_peak are shared by these routines, so UpdateEQ only acts on an effect that init_Equalizer has
 * already put on.
 */
#include "audio/ioroutines.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"

#include <algorithm>

HSTREAM eq_Channel = 0;
HFX fxEQ = 0;
BASS_BFX_PEAKEQ FX_peak{};
int eqValues[kEqBands] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
int choose_index = 0;
const float EqCentres[kEqBands] = {60, 170, 310, 600, 800, 1000, 2000, 3000, 6000, 13000, 16000};

namespace {

// Indexed by preset number 0 … 4, the range presetBands lets through; the preset digit is not part
// of these strings.
const char* const kPresets[] = {
    "0A,0A,0A,0A,0A,0A,0A,0A,0A,0A,0A", // normal
    "10,0F,0D,0C,0B,09,09,0A,0A,0B,0B", // Bass
    "0D,0C,0B,0A,09,08,09,0A,0B,0C,0C", // Dance
    "0B,0B,0B,0A,09,09,09,0A,0B,0C,0C", // Klassik
    "0C,0B,0B,0A,09,08,09,0A,0B,0C,0D", // Rock
};

bool equalizerActive() {
    return iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 0) == 1;
}

} // namespace

QString equalizerString(const int values[kEqBands], int presetIndex) {
    QString s;
    for (int k = 0; k < kEqBands; ++k)
        s += QStringLiteral("%1,").arg(std::clamp(values[k], 0, 20), 2, 16, QLatin1Char('0'));
    // Eleven three-character pairs plus one preset digit give the 34 characters that loading
    // expects.
    return s.toUpper() + QString::number(presetIndex);
}

bool parseEqualizerBands(const QString& s, int values[kEqBands]) {
    // 3 × 11 − 1 = 32, because the last pair needs no trailing comma.
    if (s.size() < 3 * kEqBands - 1)
        return false;
    auto hex = [](QChar c) {
        const char l = c.toLatin1();
        return l >= '0' && l <= '9'   ? l - '0'
               : l >= 'A' && l <= 'F' ? l - 'A' + 10
               : l >= 'a' && l <= 'f' ? l - 'a' + 10
                                      : -1;
    };
    int parsed[kEqBands];
    // Bands are parsed into a local array, so a bad pair at any band leaves `values` unchanged.
    for (int k = 0; k < kEqBands; ++k) {
        // Only the save routine writes these; anything else found there is not trusted.
        const int hi = hex(s.at(3 * k)), lo = hex(s.at(3 * k + 1));
        parsed[k] = hi * 16 + lo;
        if (hi < 0 || lo < 0 || parsed[k] > 20)
            return false;
    }
    std::copy(parsed, parsed + kEqBands, values);
    return true;
}

QString presetBands(int index) {
    if (index < 0 || index >= kOwnPreset)
        return QString();
    return QString::fromLatin1(kPresets[index]);
}

HFX applyEqualizerBands(HSTREAM channel, const int values[kEqBands]) {
    const HFX fx = BASS_ChannelSetFX(channel, BASS_FX_BFX_PEAKEQ, 0);
    // fQ of 0 makes the 2.5-octave bandwidth apply.
    BASS_BFX_PEAKEQ p{0, 2.5f, 0.0f, EqCentres[0], 0.0f, BASS_BFX_CHANALL};
    for (int band = 0; band < kEqBands; ++band) {
        p.lBand = band;
        p.fCenter = EqCentres[band];
        // A value of 10 gives 0 dB, and 20 gives +10 dB.
        p.fGain = float(values[band] - eqnormal);
        BASS_FXSetParameters(fx, &p);
    }
    return fx;
}

void RemoveEqualizer() {
    BASS_ChannelRemoveFX(eq_Channel, fxEQ);
    fxEQ = 0;
}

void init_Equalizer() {
    if (!equalizerActive())
        return;
    RemoveEqualizer();
    int flat[kEqBands];
    std::fill(flat, flat + kEqBands, eqnormal);
    // The effect starts flat, and the loop below sets each stored band through UpdateEQ.
    fxEQ = applyEqualizerBands(eq_Channel, flat);
    FX_peak =
        BASS_BFX_PEAKEQ{kEqBands - 1, 2.5f, 0.0f, EqCentres[kEqBands - 1], 0.0f, BASS_BFX_CHANALL};
    for (int band = 0; band < kEqBands; ++band)
        UpdateEQ(band, eqValues[band]);
}

void UpdateEQ(int band, int value) {
    if (!equalizerActive())
        return;
    FX_peak.lBand = band;
    BASS_FXGetParameters(fxEQ, &FX_peak);
    FX_peak.fGain = float(value - eqnormal);
    BASS_FXSetParameters(fxEQ, &FX_peak);
}

void setnormal() {
    std::fill(eqValues, eqValues + kEqBands, eqnormal);
}

QString f_Load_Eigene() {
    const QString s =
        iniString(SettingsKeys::kSettings, SettingsKeys::kEqualizerOwn, QString()).trimmed();
    return s.size() < 3 * kEqBands - 1 ? presetBands(0) : s;
}

bool equalizerValuesFrom(const QString& stored, const QString& own, int values[kEqBands],
                         int* presetIndex) {
    if (stored.size() != 3 * kEqBands + 1)
        return false;
    const QChar digit = stored.at(3 * kEqBands);
    // Only the characters '0' to '5' are accepted as the preset digit.
    if (digit < QLatin1Char('0') || digit >= QLatin1Char('0' + kPresetCount))
        return false;
    *presetIndex = digit.digitValue();
    std::fill(values, values + kEqBands, eqnormal);
    // The result is ignored, so bad band pairs leave the flat values set just above.
    parseEqualizerBands(*presetIndex == kOwnPreset ? own : stored, values);
    return true;
}

void Equalizer_Einstellungen_laden(HSTREAM) {
    const QString s =
        iniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer, QString()).trimmed();
    setnormal();
    // A string of any other length keeps the flat bands and leaves choose_index as it was.
    if (s.size() == 3 * kEqBands + 1)
        equalizerValuesFrom(s, f_Load_Eigene(), eqValues, &choose_index);
    init_Equalizer();
}

void aktualisiereEqualizerSettings(int on) {
    RemoveEqualizer();
    if (on == 1)
        Equalizer_Einstellungen_laden(eq_Channel);
}

void CallEqualizer(HSTREAM channel, bool converting) {
    if (converting)
        return;
    eq_Channel = channel;
    aktualisiereEqualizerSettings(equalizerActive() ? 1 : 0);
}

void GetAndSetEqualizer() {
    if (equalizerActive())
        Equalizer_Einstellungen_laden(eq_Channel);
}
