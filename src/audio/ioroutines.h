// Stream routines shared by playback, the equalizer window and the cut editor: the 11-band
// peaking equalizer on whichever channel is playing.
#pragma once

#include "audio/bass.h"

extern HSTREAM eq_Channel;      // the channel the equalizer works on
extern HFX fxEQ;                // the peaking-equalizer effect on eq_Channel
extern BASS_BFX_PEAKEQ FX_peak; // scratch record for one band
extern const float EqCentres[11];

// Band value v gives a gain of v - 10 dB (10 is flat).
// When "equalizer_isaktiv" is 1: replaces the effect on eq_Channel with a new one whose
// eleven bands have bandwidth 2.5 octaves, then applies the values.
void init_Equalizer(const int values[11]);
// When "equalizer_isaktiv" is 1: sets one band's gain to value - 10 dB.
void UpdateEQ(int band, int value);
// Removes the effect from eq_Channel.
void RemoveEqualizer();
