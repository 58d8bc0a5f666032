/*
 * Drives the single playing channel that StreamOpen keeps in its globals and exposes through
 * currentChannel(). f_PlayTitel opens the selected row through openTitle, attaches an end sync,
 * applies volume and equalizer, starts playback and reports length and status through signals.
 * tick, driven by a timer, reports levels, position and a corrected length, and can also advance.
 * The end sync fires on BASS's mixing thread; endSyncProc queues the channel under endedMu_ and
 * wakes takeEndedChannels on the object's thread, where onEndSync calls advance. The next and
 * previous rows come from PlayRules; seeks that must wait run on a one-thread pool, and only the
 * newest one lands.
 */
#include "playback/PlayControl.h"

#include "audio/ioroutines.h"
#include "base/FileOps.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playback/StreamOpen.h"

#include <QFileInfo>
#include <QMetaObject>
#include <cmath>

PlayControl::PlayControl(ITitleList* list, QObject* parent) : QObject(parent), list_(list) {
    // With a single thread, waiting seeks run one after another instead of racing each other.
    seekThread_.setMaxThreadCount(1);
}

PlayControl::~PlayControl() {
    // No signals from here: whoever listened may be half torn down already.
    releaseChannel();
}

void PlayControl::endSyncProc(HSYNC, DWORD channel, DWORD, void* user) {
    // Runs on the mixing thread: only hand the news to the window's thread.
    // The channel travels under our own lock; the queued call only wakes the window's thread.
    auto* self = static_cast<PlayControl*>(user);
    {
        std::lock_guard lock(self->endedMu_);
        // Several ends can pile up before the object's thread runs, so each is appended rather
        // than overwriting the last.
        self->ended_.push_back(channel);
    }
    // The queued call runs takeEndedChannels later on the thread that owns self; the string must
    // match the Q_INVOKABLE name.
    QMetaObject::invokeMethod(self, "takeEndedChannels", Qt::QueuedConnection);
}

void PlayControl::takeEndedChannels() {
    std::vector<DWORD> ended;
    {
        std::lock_guard lock(endedMu_);
        // Swapping empties ended_ under the lock, so onEndSync, which may open a new title and set
        // a new sync, runs without endedMu_ held.
        ended.swap(ended_);
    }
    for (const DWORD channel : ended)
        onEndSync(channel);
}

void PlayControl::onEndSync(DWORD channel) {
    // A title that was stopped or replaced meanwhile has nothing more to say.
    if (channel != currentChannel() || BASS_ChannelIsActive(channel) == BASS_ACTIVE_PAUSED)
        return;
    advance();
}

bool PlayControl::f_PlayTitel() {
    // While converting, nothing is opened for playback.
    if (converting)
        return false;
    const int row = list_->selected();
    if (row < 0 || row >= list_->count())
        return false;
    list_->select(row);
    // f_verify turns a CD row into its ".cda" track path; file rows pass through as folder plus
    // name.
    const QString path = f_verify(row, list_->folder(row), list_->fileName(row));
    OpenHooks hooks;
    if (onTitleOpened)
        hooks.fillTagPanel = [this, row, path] { onTitleOpened(row, path); };
    hooks.applyEqualizer = [this](HSTREAM channel) { CallEqualizer(channel, converting); };
    hooks.openCdTrack = openCdTrack;
    // Clearing playingRow_ makes advance and previous fall back to the selected row.
    if (openTitle(path, hooks) != OpenResult::Opened) {
        playingRow_ = -1;
        return false;
    }
    // The row is stored in the settings only once the title has actually opened.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndex, row);
    playingRow_ = row;
    // -1 makes the next tick report the first second, whatever value was shown before.
    shownSecond_ = -1;
    const HSTREAM ch = currentChannel();
    // The handle is kept so that releaseChannel can remove the sync before freeing; this is passed
    // as the user pointer that endSyncProc casts back.
    endSync_ = BASS_ChannelSetSync(ch, BASS_SYNC_END, 0, &PlayControl::endSyncProc, this);
    BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL,
                             muted_ ? 0.f : float(volumePos_) / float(qMax(1, volumeMax_)));
    BASS_ChannelPlay(ch, FALSE);
    GetAndSetEqualizer();
    // The length is rounded to whole seconds, so 182.6 s becomes 183.
    songLength_ =
        int(std::lround(BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetLength(ch, BASS_POS_BYTE))));

    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    emit statusChanged(1, SecToTime(songLength_, songLength_));
    // For a CD the type panel is emptied and panel 2 reads "Audio CD".
    emit statusChanged(3, AudioCD ? QString() : typeText(ext));
    if (AudioCD)
        emit statusChanged(2, QStringLiteral("Audio CD"));
    emit titleStarted(row, path, songLength_);
    return true;
}

void PlayControl::play() {
    if (converting)
        return;
    const HSTREAM ch = currentChannel();
    // A paused channel resumes, a playing one is left alone, and otherwise (stopped or no channel)
    // the selected row is opened.
    if (ch && BASS_ChannelIsActive(ch) == BASS_ACTIVE_PAUSED) {
        BASS_ChannelPlay(ch, FALSE);
        emit pausedChanged(false);
        return;
    }
    if (ch && BASS_ChannelIsActive(ch) == BASS_ACTIVE_PLAYING)
        return;
    f_PlayTitel();
}

void PlayControl::pause() {
    if (converting)
        return;
    const HSTREAM ch = currentChannel();
    if (!ch)
        return;
    if (BASS_ChannelIsActive(ch) == BASS_ACTIVE_PLAYING) {
        BASS_ChannelPause(ch);
        emit pausedChanged(true);
    } else if (BASS_ChannelIsActive(ch) == BASS_ACTIVE_PAUSED) {
        play();
    }
}

void PlayControl::playPause() {
    // isPlaying is false both when paused and when stopped, so both cases go to play, which
    // resumes or opens a title.
    if (isPlaying())
        pause();
    else
        play();
}

void PlayControl::releaseChannel() {
    const HSTREAM ch = currentChannel();
    if (ch) {
        // The end callback goes first, so it cannot fire for a channel being freed.
        if (endSync_)
            BASS_ChannelRemoveSync(ch, endSync_);
        BASS_ChannelSetPosition(ch, 0, BASS_POS_BYTE);
        BASS_ChannelStop(ch);
        BASS_StreamFree(ch);
        BASS_MusicFree(ch);
    }
    endSync_ = 0;
    shownSecond_ = -1;
    chan = 0;
    // The CD slot is cleared only when curdrive lies in 0 to 9.
    if (curdrive >= 0 && curdrive < 10)
        CDstream[curdrive] = 0;
    // With no playing row, advance and previous fall back to the list's selection.
    playingRow_ = -1;
}

void PlayControl::stop() {
    releaseChannel();
    // Clears status panels 0 to 3.
    for (int p = 0; p < 4; ++p)
        emit statusChanged(p, QString());
    emit positionChanged(0, QString());
    emit stopped();
}

void PlayControl::seekTo(int seconds) {
    const HSTREAM ch = currentChannel();
    if (!ch)
        return;
    // Negative seconds are clamped to the start of the title.
    seekToPosition(BASS_ChannelSeconds2Bytes(ch, qMax(0, seconds)));
    // Forces the next tick to report the position even if the rounded second is unchanged.
    shownSecond_ = -1;
}

void PlayControl::seekToPosition(QWORD bytes) {
    const HSTREAM ch = currentChannel();
    if (!ch)
        return;
    std::unique_lock lock(seeks_->mu);
    // Each seek takes a new number under the lock; a waiting seek later compares its number with
    // the newest.
    const uint64_t mine = ++seeks_->newest;
    // An immediate seek has already raised newest, so any seek still waiting on the pool will not
    // land after it.
    if (!audio::seekWouldWait(ch, bytes)) {
        BASS_ChannelSetPosition(ch, bytes, BASS_POS_BYTE);
        return;
    }
    lock.unlock();
    // The task holds its own reference to the Seeks, so the mutex and the counter stay valid for
    // as long as the wait lasts.
    seekThread_.start([ch, bytes, mine, seeks = seeks_] {
        audio::waitUntilSeekable(ch, bytes);
        // The lock is taken only after the wait, so new seeks are not blocked while this one
        // waits.
        std::lock_guard newest(seeks->mu);
        if (seeks->newest == mine)
            BASS_ChannelSetPosition(ch, bytes, BASS_POS_BYTE);
    });
}

void PlayControl::setVolume(int position, int maximum) {
    volumePos_ = position;
    volumeMax_ = qMax(1, maximum);
    // While muted, only the stored values change; setMuted(false) applies them later.
    if (const HSTREAM ch = currentChannel(); ch && !muted_)
        BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL, float(volumePos_) / float(volumeMax_));
}

void PlayControl::setMuted(bool m) {
    muted_ = m;
    // The volume is applied at once in both directions, using the stored position and maximum.
    if (const HSTREAM ch = currentChannel())
        BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL,
                                 m ? 0.f : float(volumePos_) / float(volumeMax_));
}

int PlayControl::positionSeconds() const {
    const HSTREAM ch = currentChannel();
    if (!ch)
        return 0;
    return int(
        std::lround(BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE))));
}

bool PlayControl::isPlaying() const {
    const HSTREAM ch = currentChannel();
    return ch && BASS_ChannelIsActive(ch) == BASS_ACTIVE_PLAYING;
}

bool PlayControl::isPaused() const {
    const HSTREAM ch = currentChannel();
    return ch && BASS_ChannelIsActive(ch) == BASS_ACTIVE_PAUSED;
}

void PlayControl::tick() {
    if (converting)
        return;
    const HSTREAM ch = currentChannel();
    if (!ch || BASS_ChannelIsActive(ch) != BASS_ACTIVE_PLAYING) {
        // Zero levels when nothing plays, so the meters drop.
        emit levelsChanged(0, 0);
        return;
    }
    const DWORD level = BASS_ChannelGetLevel(ch);
    // The error value is skipped. Otherwise the low word is left and the high word right, for
    // example 0x20001000 gives 4096 and 8192.
    if (level != 0xFFFFFFFF)
        emit levelsChanged(int(level & 0xFFFF), int(level >> 16));
    const double pos = BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE));
    const double len = BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetLength(ch, BASS_POS_BYTE));
    // A title starts on the container's estimate; the measured length arrives a moment later.
    if (const int seconds = int(std::lround(len)); seconds != songLength_ && len > 0) {
        songLength_ = seconds;
        shownSecond_ = -1; // the position text is written against the length
        emit statusChanged(1, SecToTime(songLength_, songLength_));
        emit lengthChanged(songLength_);
    }
    // The bar and panel 0 show whole seconds: they hear of a new second once.
    const int s = int(std::lround(pos));
    // While the user drags the bar, positions are not reported so the bar is not pulled away;
    // setSliding resets shownSecond_ so the report resumes at once.
    if (!sliding_ && s != shownSecond_) {
        shownSecond_ = s;
        emit positionChanged(s, SecToTime(s, songLength_));
    }
    // The end sync normally reports the end; this catches a stream that stops short of it.
    // Only against the measured length: an estimate may end before the title does.
    if (songLength_ > 0 && pos >= len - 0.2 && audio::lengthIsExact(ch) && list_->count() > 0 &&
        !list_->fileName(0).isEmpty())
        advance();
}

void PlayControl::next() {
    advance();
}

void PlayControl::previous() {
    if (converting)
        return;
    const bool active = isPlaying() || isPaused();
    // The playing row is used while a title is active; otherwise the selection is.
    const int current = active && playingRow_ >= 0 ? playingRow_ : list_->selected();
    // Whole seconds played, not rounded: "after 3 s" means three full seconds.
    const HSTREAM ch = currentChannel();
    // Truncation means 2.9 s counts as 2, which still goes back a row; at 3.0 s the title
    // restarts.
    const int elapsed =
        active ? int(BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE))) : 0;
    const int row = previousTrack(list_->count(), current, elapsed);
    if (row < 0)
        return;
    // The same row while active means a restart: seek to 0 and resume if paused.
    if (active && row == current) {
        seekTo(0);
        if (isPaused())
            play();
        return;
    }
    list_->select(row);
    f_PlayTitel();
}

void PlayControl::advance() {
    const int n = list_->count();
    const int current = playingRow_ >= 0 ? playingRow_ : list_->selected();
    // If there is no next row, stop clears the panels and emits stopped.
    const AdvanceDecision d = nextTrack(n, current, options, f_fn_zufall);
    if (!d.play) {
        stop();
        return;
    }
    list_->select(d.row);
    f_PlayTitel();
}
