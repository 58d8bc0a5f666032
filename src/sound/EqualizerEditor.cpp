/*
 * Holds the eleven band positions of the equalizer window and passes each change to the shared
 * equalizer routines. show loads the stored setting and applies it. Slider and spin changes both
 * end in sliderChanged, which clamps, stores and calls UpdateEQ. save turns the positions back
 * into values and writes them. A slider position p stands for the band value 20 - p, and the spin
 * shows eqnormal - p.
 */
#include "sound/EqualizerEditor.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"

#include <algorithm>

void EqualizerEditor::show() {
    // active_ follows the stored flag, and any earlier saved notice is dropped.
    active_ = iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 0) == 1;
    savedNotice_ = false;
    RemoveEqualizer();
    Equalizer_Einstellungen_laden(eq_Channel);
    preset_ = choose_index;
    Set_TrackBarValues();
}

void EqualizerEditor::Set_TrackBarValues() {
    // Routing through sliderChanged also reapplies each band's gain: a value of 14 puts the slider
    // at 6.
    for (int k = 0; k < kEqBands; ++k)
        sliderChanged(k, 20 - eqValues[k]);
}

void EqualizerEditor::sliderChanged(int band, int position) {
    if (band < 0 || band >= kEqBands)
        return;
    // Values outside 0..20 give positions outside the range, and these are pinned to the nearer
    // end.
    position = std::clamp(position, 0, 20);
    slider_[size_t(band)] = position;
    UpdateEQ(band, 20 - position);
}

void EqualizerEditor::spinChanged(int band, int value) {
    // The spin value is clamped to -10..10, then mapped to position eqnormal - value.
    sliderChanged(band, eqnormal - std::clamp(value, -10, 10));
}

void EqualizerEditor::presetChanged(int index) {
    if (index < 0 || index >= kPresetCount)
        return;
    preset_ = index;
    const QString bands = index == kOwnPreset ? f_Load_Eigene() : presetBands(index);
    RemoveEqualizer();
    setnormal();
    parseEqualizerBands(bands, eqValues);
    Set_TrackBarValues();
    // The stored flag decides here, not active_.
    if (iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 0) != 1) {
        // Switched off: the sliders show the preset, the effect stays away.
        RemoveEqualizer();
        Set_TrackBarValues();
        setnormal();
    }
    init_Equalizer();
}

void EqualizerEditor::activeClicked(bool on) {
    active_ = on;
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, on ? 1 : 0);
    aktualisiereEqualizerSettings(on ? 1 : 0);
    if (onActiveChanged)
        onActiveChanged(on);
}

QString EqualizerEditor::save() {
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, active_ ? 1 : 0);
    int values[kEqBands];
    for (int k = 0; k < kEqBands; ++k)
        values[k] = 20 - slider_[size_t(k)];
    const QString s = equalizerString(values, preset_);
    setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizer, s);
    if (preset_ == kOwnPreset)
        setIniString(SettingsKeys::kSettings, SettingsKeys::kEqualizerOwn, s);
    savedNotice_ = true;
    return s;
}
