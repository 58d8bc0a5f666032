/*
 * Holds the effects window's state for the current tempo stream. Each setter clamps its value and
 * applies it to the stream through BASS attributes, then refreshes its caption and the position
 * display. The stream handle is fetched anew from the callback on every use, so the control
 * follows whichever stream is current. Pitch and rate are stored but only applied while a stream
 * is active; tempo is applied every time.
 */
#include "sound/Effects.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playback/StreamOpen.h"

#include <algorithm>
#include <cmath>

RateRange rateRangeFor(int nativeRate) {
    // The slider spans 13230 Hz either side with a page step of a hundredth: 48000 gives 34770 to
    // 61230, with a step of 480.
    return {nativeRate - kRateSpan, nativeRate + kRateSpan, nativeRate, nativeRate / 100};
}

RateRange designedRateRange() {
    return rateRangeFor(48000);
}

QString tempoCaption(int percent) {
    return tx(Tx::EffectsTempo).arg(percent);
}

QString pitchCaption(int semitones) {
    return tx(Tx::EffectsPitch).arg(semitones);
}

QString rateCaption(int hz) {
    return tx(Tx::EffectsRate).arg(hz);
}

QString positionCaption(float ratio, int position, int maximum) {
    if (!(ratio > 0))
        return QString();
    // Minutes are not wrapped into hours: 3725 seconds gives "62:05".
    auto mmss = [](double seconds) {
        const long whole = long(seconds);
        return QStringLiteral("%1:%2")
            .arg(whole / 60, 2, 10, QLatin1Char('0'))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    };
    // Scroll-bar seconds are divided by the rate ratio, so at ratio 2 a position of 120 shows
    // "01:00".
    return tx(Tx::EffectsPosition).arg(mmss(position / ratio), mmss(maximum / ratio));
}

EffectsControl::EffectsControl(std::function<HSTREAM()> channel)
    : channel_(std::move(channel)), rate_(designedRateRange().position),
      range_(designedRateRange()), tempoLabel_(tempoCaption(0)), pitchLabel_(pitchCaption(0)),
      rateLabel_(rateCaption(44100)), positionLabel_(positionCaption(1, 0, 0)) {}

bool EffectsControl::active() const {
    const HSTREAM ch = channel_();
    // A paused or stalled stream counts as active; only a zero handle or a stopped stream does
    // not.
    return ch && BASS_ChannelIsActive(ch) != BASS_ACTIVE_STOPPED;
}

void EffectsControl::create() {
    setTempo(iniInt(SettingsKeys::kSettings, SettingsKeys::kTempo, 0));
    followStream();
}

void EffectsControl::followStream() {
    BASS_CHANNELINFO info{};
    // Nothing changes without an active stream reporting a positive frequency; a 44100 Hz stream
    // gives the range 30870 to 57330 and a rate of 44100.
    if (active() && BASS_ChannelGetInfo(channel_(), &info) && info.freq > 0) {
        freq_ = int(info.freq);
        range_ = rateRangeFor(freq_);
        setRate(freq_);
    }
}

void EffectsControl::close() {
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kTempo, tempo_);
}

void EffectsControl::setTempo(int percent) {
    // 150 becomes 100, and -120 becomes -100.
    tempo_ = std::clamp(percent, kTempoMin, kTempoMax);
    // Also while nothing plays: the next title takes the tempo from here.
    BASS_ChannelSetAttribute(channel_(), BASS_ATTRIB_TEMPO, float(tempo_));
    tempo = tempo_;
    tempoLabel_ = tempoCaption(tempo_);
    updatePosition();
}

void EffectsControl::setPitch(int semitones) {
    pitch_ = std::clamp(semitones, kPitchMin, kPitchMax);
    if (!active())
        return;
    BASS_ChannelSetAttribute(channel_(), BASS_ATTRIB_TEMPO_PITCH, float(pitch_));
    pitchLabel_ = pitchCaption(pitch_);
    updatePosition();
}

void EffectsControl::setRate(int hz) {
    rate_ = std::clamp(hz, range_.minimum, range_.maximum);
    if (!active())
        return;
    BASS_ChannelSetAttribute(channel_(), BASS_ATTRIB_TEMPO_FREQ, float(rate_));
    rateLabel_ = rateCaption(rate_);
    updatePosition();
}

void EffectsControl::resetRateTo44100() {
    freq_ = 44100;
    setRate(44100);
}

void EffectsControl::seek(int seconds) {
    if (!active())
        return;
    const HSTREAM ch = channel_();
    // Negative seconds seek to the start.
    BASS_ChannelSetPosition(ch, BASS_ChannelSeconds2Bytes(ch, std::max(0, seconds)), BASS_POS_BYTE);
}

void EffectsControl::updatePosition() {
    const HSTREAM ch = channel_();
    if (active()) {
        positionMax_ = int(BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetLength(ch, BASS_POS_BYTE)));
        // Clamped into 0 to the length, so a position past the reported length shows as the end.
        position_ = std::clamp(
            int(BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE))), 0,
            std::max(0, positionMax_));
    }
    const QString text = positionCaption(BASS_FX_TempoGetRateRatio(ch), position_, positionMax_);
    if (!text.isEmpty())
        positionLabel_ = text;
}
