// The effects window's logic: tempo, pitch and playback rate of the playing title, their
// ranges and captions, and the remembered tempo that every new title starts with.
#pragma once

#include "audio/bass.h"

#include <QString>
#include <functional>

constexpr int kTempoMin = -100, kTempoMax = 100; // percent
constexpr int kPitchMin = -30, kPitchMax = 30;   // semitones
constexpr int kRateSpan = 13230;                 // Hz either side of the native rate

struct RateRange {
    int minimum, maximum, position, pageStep;
};
// The rate slider for a stream of `nativeRate` Hz.
RateRange rateRangeFor(int nativeRate);
// The rate slider before any stream was seen (a 48000 Hz stream's).
RateRange designedRateRange();

QString tempoCaption(int percent);
QString pitchCaption(int semitones);
QString rateCaption(int hz);
// "Playing position: mm:ss / mm:ss" of a scroll bar in seconds at the given rate ratio; empty
// when the ratio is not above 0.
QString positionCaption(float ratio, int position, int maximum);

class EffectsControl {
public:
    // channel: the main playback stream (a tempo stream) at the time of the call.
    explicit EffectsControl(std::function<HSTREAM()> channel);

    // First opening: the remembered tempo, then followStream().
    void create();
    // When the stream is active: its native rate, the rate range around it, and the rate
    // set to the native one.
    void followStream();
    // Closing: the tempo is remembered.
    void close();

    // Each one clamps to the control's range and acts as the window's slider does.
    void setTempo(int percent);
    void setPitch(int semitones);
    void setRate(int hz);
    // The third reset button: 44100 Hz, whatever the stream's native rate.
    void resetRateTo44100();
    // Releasing the position scroll bar: seeks to that many seconds.
    void seek(int seconds);

    int tempoValue() const { return tempo_; }
    int pitchValue() const { return pitch_; }
    int rateValue() const { return rate_; }
    int nativeRate() const { return freq_; }
    const RateRange& rateRange() const { return range_; }
    const QString& tempoLabel() const { return tempoLabel_; }
    const QString& pitchLabel() const { return pitchLabel_; }
    const QString& rateLabel() const { return rateLabel_; }
    const QString& positionLabel() const { return positionLabel_; }

    // The position scroll bar follows the stream: length and position in seconds.
    void updatePosition();
    int positionValue() const { return position_; }
    int positionMaximum() const { return positionMax_; }

private:
    bool active() const;

    std::function<HSTREAM()> channel_;
    int tempo_ = 0, pitch_ = 0, rate_;
    int freq_ = 48000; // native rate as last read
    RateRange range_;
    int position_ = 0, positionMax_ = 100;
    QString tempoLabel_, pitchLabel_, rateLabel_, positionLabel_;
};
