// Stream routines shared by playback, the equalizer window and the cut editor: the 11-band
// peaking equalizer on whichever channel is playing, and its stored setting string.
#pragma once

#include "audio/bass.h"

#include <QString>

constexpr int kEqBands = 11;
constexpr int eqnormal = 10; // the band value of a flat band (gain = value - 10 dB)

extern HSTREAM eq_Channel;      // the channel the equalizer works on
extern HFX fxEQ;                // the peaking-equalizer effect on eq_Channel
extern BASS_BFX_PEAKEQ FX_peak; // scratch record for one band
// Band values 0 … 20, bands 60 Hz … 16 kHz in order (the sliders pos60 … pos14k).
extern int eqValues[kEqBands];
extern int choose_index; // the preset chosen, 0 … 5 (5 = the own setting)
extern const float EqCentres[kEqBands];

// ---- the setting string ----
// Eleven pairs of upper-case hex digits each followed by "," then the preset digit: 34
// characters, "0A,0A,…,0A,0" for the flat preset.
QString equalizerString(const int values[kEqBands], int presetIndex);
// Reads the pairs at characters 3k (k = 0 … 10) of a string of at least 32 characters. False,
// and `values` untouched, when the string is short or a pair is not hex in 00 … 14.
bool parseEqualizerBands(const QString& s, int values[kEqBands]);
// The band values a stored string stands for, as loading reads it: a 34-character string
// whose last character is the preset digit 0 … 5; for 5 the bands come from `own` (the own
// setting, see f_Load_Eigene). False, and nothing changed, when the string is not of that form;
// a well-formed string with bad band pairs gives flat bands.
bool equalizerValuesFrom(const QString& stored, const QString& own, int values[kEqBands],
                         int* presetIndex);
// The band pairs of preset 0 … 4 (without the preset digit); empty for any other index.
QString presetBands(int index);
constexpr int kOwnPreset = 5;
constexpr int kPresetCount = 6;

// ---- the effect on a channel, whatever the settings say ----
// Puts a new effect with the eleven bands (2.5 octaves wide) on `channel` and gives band k
// the gain values[k] - 10 dB. Returns the effect, 0 when the channel does not take one.
HFX applyEqualizerBands(HSTREAM channel, const int values[kEqBands]);

// ---- the routines of the window and of playback; all act only while "equalizer_isaktiv" is 1
// Loads eqValues and choose_index from "equalizer" (index 5: from "equalizer_individual"),
// then init_Equalizer. The argument is not used: the stream is eq_Channel.
void Equalizer_Einstellungen_laden(HSTREAM channel = 0);
// Replaces the effect on eq_Channel with a new one carrying eqValues.
void init_Equalizer();
// Sets one band's gain to value - 10 dB.
void UpdateEQ(int band, int value);
// Removes the effect; when on is 1, loads the stored setting onto eq_Channel again.
void aktualisiereEqualizerSettings(int on);
// All band values flat.
void setnormal();
// "equalizer_individual", or the flat band string when it is shorter than 32 characters.
QString f_Load_Eigene();
// Removes the effect from eq_Channel.
void RemoveEqualizer();

// Playback's calls: the equalizer follows each new stream (not while a conversion runs), and
// is loaded again after playback has started.
void CallEqualizer(HSTREAM channel, bool converting);
void GetAndSetEqualizer();
