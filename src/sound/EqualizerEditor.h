// The equalizer window's logic: eleven sliders (position 20 - value, the top is +10 dB) with
// their spin fields (value - 10), the preset box, the on/off box and saving to the settings.
// The effect itself is the shared routines' (audio/ioroutines.h).
#pragma once

#include "audio/ioroutines.h"

#include <array>
#include <functional>

class EqualizerEditor {
public:
    // Told whenever "equalizer_isaktiv" changes here (the main window colours its label).
    std::function<void(bool on)> onActiveChanged;

    // Opening the window: box from the settings, effect reloaded from the stored setting.
    void show();
    // The user moved a slider to `position` (0 top … 20 bottom).
    void sliderChanged(int band, int position);
    // The user changed a spin field to `value` (-10 … 10).
    void spinChanged(int band, int value);
    void presetChanged(int index);
    void activeClicked(bool on);
    // Writes "equalizer" (and "equalizer_individual" for the own preset); returns the string.
    QString save();

    int sliderPosition(int band) const { return slider_[size_t(band)]; }
    int spinValue(int band) const { return eqnormal - slider_[size_t(band)]; }
    int presetIndex() const { return preset_; }
    bool active() const { return active_; }
    bool savedNoticeVisible() const { return savedNotice_; }
    void hideSavedNotice() { savedNotice_ = false; }

private:
    // Set_TrackBarValues: the controls show eqValues and each band gets its gain.
    void Set_TrackBarValues();

    std::array<int, kEqBands> slider_{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    int preset_ = 0;
    bool active_ = false;
    bool savedNotice_ = false;
};
