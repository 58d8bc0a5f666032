/*
 * Runs the cut editor for one audio file. It plays through a tempo stream, feeds a second one-pass
 * stream to WaveformScanner for the waveform, and keeps a loop range in bytes that marks the cut
 * being made or played. open must run first: it sets chan1_, length_ and geometry_, which seek,
 * the marker columns and Feintuning rely on. Cuts are stored per file in store_ and copied into
 * arCut by proc_fillarCuts before each check or lookup. Timer1Timer polls the position, wraps the
 * loop and counts passes; LoopSyncProc jumps back to the loop start once SetLoopEnd has set a
 * sync.
 */
#include "cutmodule/CutEditor.h"

#include "audio/ioroutines.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playback/StreamOpen.h"

#include <QFile>
#include <algorithm>
#include <cmath>

// With BASS_STREAM_PRESCAN passed, as in open, the stream is prescanned. ONEPASS alone, as in
// f_PlayFile, leaves prescan out. MIDI files go to playMidi; when SetExtStreamCreate fails, the
// file is loaded as a music module with ramping.
HSTREAM openCutStream(const QString& path, DWORD extraFlags) {
    // Cut positions and the waveform geometry rest on the exact length; a stream that is only
    // read through once (the waveform's) counts its own position and needs no length.
    const bool scanOnly = (extraFlags & BASS_STREAM_ONEPASS) && !(extraFlags & BASS_STREAM_PRESCAN);
    const DWORD flags = BASS_STREAM_DECODE | (scanOnly ? 0 : BASS_STREAM_PRESCAN) | extraFlags;
    if (isMidiExtension(path))
        return playMidi(path, flags);
    HSTREAM h = SetExtStreamCreate(path, flags);
    if (!h) {
        const QByteArray name = QFile::encodeName(path);
        h = BASS_MusicLoad(FALSE, name.constData(), 0, 0, flags | BASS_MUSIC_RAMP, 0);
    }
    return h;
}

CutEditor::CutEditor(SqliteDb& db, Hooks hooks) : store_(db), hooks_(std::move(hooks)) {}

CutEditor::~CutEditor() {
    KillBassSettings();
}

// The equalizer is removed only when it sits on this stream. Resetting geometry_ makes
// bytesPerColumn 0 until the next open.
void CutEditor::KillBassSettings() {
    // The scan ends and its thread is joined before any stream goes away.
    scanner_.reset();
    if (eq_Channel == chan1_ && chan1_) {
        RemoveEqualizer();
        eq_Channel = 0;
    }
    if (chan1_)
        BASS_StreamFree(chan1_); // frees the decoding source with it
    chan1_ = 0;
    lsync_ = 0;
    geometry_ = {};
}

void CutEditor::say(const QString& text) {
    if (hooks_.message)
        hooks_.message(text);
}

// Returns an empty string on success, or the error text with BASS's code. viewW_ is at least 1, so
// the column arithmetic never divides by zero.
QString CutEditor::open(const QString& path, int viewWidth) {
    KillBassSettings();
    path_ = path;
    viewW_ = std::max(1, viewWidth);
    const HSTREAM base = openCutStream(path, BASS_STREAM_PRESCAN);
    if (!base)
        return tx(Tx::CutCannotOpen).arg(BASS_ErrorGetCode());
    // BASS_FX_FREESOURCE ties base to chan1_; when the tempo stream cannot be made, base is freed
    // here instead.
    chan1_ = BASS_FX_TempoCreate(base, BASS_FX_FREESOURCE);
    if (!chan1_) {
        const int code = BASS_ErrorGetCode();
        BASS_StreamFree(base);
        return tx(Tx::CutCannotTempo).arg(code);
    }
    // An unknown length (-1) becomes 0, and the end-of-stream rewind in Timer1Timer then never
    // fires.
    length_ = int64_t(BASS_ChannelGetLength(chan1_, BASS_POS_BYTE));
    if (length_ < 0)
        length_ = 0;
    geometry_ = waveGeometry(length_, viewW_);
    scanner_ = std::make_unique<WaveformScanner>(geometry_);
    loopStart_ = 0;
    loopStop_ = 0;
    loopcount = 0;
    newCut = sel_start = sel_stop = false;
    markersEnabled = false;
    // A table that cannot be created is only reported; open still succeeds.
    if (!store_.CreateTable())
        say(tx(Tx::CutListError).arg(store_.lastError()));
    return {};
}

// Fails before open, or while the geometry gives zero bytes per column.
bool CutEditor::f_PlayFile() {
    if (!scanner_ || geometry_.bytesPerColumn == 0)
        return false;
    const HSTREAM chan2 = openCutStream(path_, BASS_STREAM_ONEPASS);
    if (!chan2)
        return false;
    scanner_->start(chan2);
    actualPos = loopStart_;
    return true;
}

double CutEditor::seconds(int64_t bytes) const {
    if (!chan1_ || bytes < 0)
        return 0;
    return BASS_ChannelBytes2Seconds(chan1_, QWORD(bytes));
}

QString CutEditor::durationStatus() const {
    return tx(Tx::CutDuration) + durationText(seconds(length_));
}

bool CutEditor::isPlaying() const {
    return chan1_ && BASS_ChannelIsActive(chan1_) == BASS_ACTIVE_PLAYING;
}

bool CutEditor::isPaused() const {
    return chan1_ && BASS_ChannelIsActive(chan1_) == BASS_ACTIVE_PAUSED;
}

int64_t CutEditor::streamPosition() const {
    const QWORD p = chan1_ ? BASS_ChannelGetPosition(chan1_, BASS_POS_BYTE) : QWORD(-1);
    return p == QWORD(-1) ? 0 : int64_t(p);
}

void CutEditor::seek(int64_t position) {
    if (chan1_)
        BASS_ChannelSetPosition(chan1_, QWORD(std::max<int64_t>(0, position)), BASS_POS_BYTE);
}

void CutEditor::scroll(int64_t column) {
    if (hooks_.scrollTo)
        hooks_.scrollTo(std::max<int64_t>(0, column));
}

void CutEditor::proc_fillarCuts() {
    arCut.fill(store_.cuts(path_));
}

// x_left at the last column and x_right at 0 stand for "nothing marked" until markerLines sets
// them from the loop.
void CutEditor::FormShow() {
    sel_start = sel_stop = false;
    x_left = geometry_.columns - 1;
    x_right = 0;
    proc_fillarCuts();
    const int stored = store_.cutCount(path_);
    if (stored > maxCuts)
        say(tx(Tx::TooManyCuts).arg(stored));
}

// Columns are bytes divided by bytesPerColumn: with 1000 bytes per column, a loop start at 25000
// is column 25.
void CutEditor::markerLines() {
    const int64_t bpp = geometry_.bytesPerColumn;
    if (bpp <= 0)
        return;
    const Range l = loop();
    if (l.start > 0) {
        x_left = l.start / bpp;
        startText_ = SecondsToTimeStr(seconds(l.start));
    }
    if (l.stop > 0) {
        x_right = l.stop / bpp;
        stopText_ = SecondsToTimeStr(seconds(l.stop));
    }
    // While playing, the view follows the cursor a page at a time.
    if (isPlaying() && hooks_.scrollPosition) {
        const int64_t xx = actualPos / bpp;
        const int64_t left = hooks_.scrollPosition();
        // Scrolls when the cursor comes within 4 columns of the right edge or lies left of the
        // view. In cut playback the target is the cut's start column whenever the cursor is at or
        // past it.
        if (xx >= left + viewW_ - 4 || xx < left)
            scroll(selectedPlay && l.start / bpp <= xx ? std::min(xx, l.start / bpp) : xx);
    }
}

// At the end of the stream playback rewinds to 0 and pauses. In cut playback, a position within
// one column of the loop end counts a pass, sets cutstopped_ (which ends
// btn_alleSchnitteSpielenClick's wait) and jumps back to the start.
void CutEditor::Timer1Timer() {
    if (!chan1_)
        return;
    actualPos = streamPosition();
    if (actualPos >= length_ && length_ > 0) {
        actualPos = 0;
        seek(0);
        scroll(0);
        BASS_ChannelPause(chan1_);
    }
    const Range l = loop();
    if (selectedPlay && isPlaying()) {
        panelsEnabled = false;
        if (actualPos > l.stop - geometry_.bytesPerColumn) {
            ++loopcount;
            cutstopped_ = true;
            seek(l.start);
            actualPos = l.start;
            panelsEnabled = true;
        }
    }
    // The wanted number of passes is reached: rest at the cut's start.
    if (destcount > 0 && loopcount >= destcount && isPlaying())
        BASS_ChannelPause(chan1_);
    if (hooks_.repaint)
        hooks_.repaint();
}

// Each play restarts the pass count that destcount is compared with.
void CutEditor::play(int64_t from) {
    loopcount = 0;
    seek(from);
    BASS_ChannelPlay(chan1_, FALSE);
}

// Text that is not a number, or is 0 or less, gives 0, which switches the pass limit off.
void CutEditor::setPasses(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    destcount = ok && n > 0 ? n : 0;
}

// ---- selection ----

void CutEditor::btn_neuerSchnittClick(bool checked) {
    // Unticking the new-cut button drops the selection.
    if (!checked) {
        doBreakCuts();
        return;
    }
    selectedPlay = false;
    cutNr_ = store_.f_SetNewCutNr(path_);
    newCut = true;
    markersEnabled = true;
}

bool CutEditor::btn_SelStartClick() {
    return chooseMarker(true);
}

bool CutEditor::btn_selstopClick() {
    return chooseMarker(false);
}

// While making a new cut, start takes the current position and collapses stop onto it; a stop
// before the start moves the start too. Otherwise the stream jumps to the stored marker. New cuts
// are refused outside 1..maxCuts.
bool CutEditor::chooseMarker(bool start) {
    sel_start = start;
    sel_stop = !start;
    fineTarget = start ? FineTarget::Start : FineTarget::Stop;
    if (newCut) {
        if (cutNr_ < 1 || cutNr_ > maxCuts) {
            say(tx(Tx::TenCutsLimit));
            sel_start = sel_stop = false;
            return false;
        }
        actualPos = streamPosition();
        if (start) {
            loopStart_ = actualPos;
            loopStop_ = actualPos;
            FCutXL = geometry_.columnOf(actualPos);
        } else {
            loopStop_ = actualPos;
            if (loopStop_ < loopStart_)
                loopStart_ = actualPos;
            FCutXR = geometry_.columnOf(actualPos);
        }
    } else {
        actualPos = start ? loopStart_.load() : loopStop_.load();
        seek(actualPos);
    }
    if (hooks_.repaint)
        hooks_.repaint();
    return true;
}

// Replaces any earlier sync, so only one loop-end sync is set at a time. A MIXTIME sync fires on
// BASS's mixing thread.
void CutEditor::SetLoopEnd(int64_t position) {
    loopStop_ = position;
    if (position < loopStart_)
        loopStart_ = position;
    if (lsync_)
        BASS_ChannelRemoveSync(chan1_, lsync_);
    lsync_ = BASS_ChannelSetSync(chan1_, BASS_SYNC_POS | BASS_SYNC_MIXTIME, QWORD(position),
                                 &CutEditor::LoopSyncProc, this);
}

// If the jump to the loop start fails, playback goes to the beginning.
void CutEditor::LoopSyncProc(HSYNC, DWORD channel, DWORD, void* user) {
    // Mixing thread: only the loop start is read, and only the channel is moved.
    auto* self = static_cast<CutEditor*>(user);
    if (!BASS_ChannelSetPosition(channel, QWORD(self->loopStart_.load()), BASS_POS_BYTE))
        BASS_ChannelSetPosition(channel, 0, BASS_POS_BYTE);
}

// Each delta step moves the target 0.1 s earlier: a start at 5.0 s with delta 2 becomes 4.8 s, and
// delta -2 gives 5.2 s. The start is held between 0 and the stop, and the stop between the start
// and the length.
void CutEditor::Feintuning(int delta) {
    if (!chan1_)
        return;
    double minSec = 0, maxSec = seconds(length_);
    int64_t source = actualPos;
    const Range l = loop();
    if (fineTarget == FineTarget::Start) {
        source = l.start;
        maxSec = std::min(maxSec, seconds(l.stop));
    } else if (fineTarget == FineTarget::Stop) {
        source = l.stop;
        minSec = std::max(0.0, seconds(l.start));
    }
    const double t = std::clamp(seconds(source) - delta * 0.1, minSec, maxSec);
    const int64_t dst = int64_t(BASS_ChannelSeconds2Bytes(chan1_, t));
    if (fineTarget == FineTarget::Start) {
        loopStart_ = dst;
    } else if (fineTarget == FineTarget::Stop) {
        SetLoopEnd(dst);
    } else {
        actualPos = dst;
        seek(dst);
    }
    // The cursor is read back from the stream, so after moving a marker it shows where playback
    // is, not the marker.
    actualPos = streamPosition();
}

// The column is turned into a byte position clamped to the file. While a cut is being chosen,
// checkCut vets the position, and a refused one is reported without seeking.
void CutEditor::PBMouseDown(int64_t x) {
    fineTarget = FineTarget::Cursor;
    const int64_t pos = std::clamp<int64_t>(geometry_.positionOf(x), 0, length_);
    actualPos = pos;
    if (sel_start || sel_stop || newCut) {
        proc_fillarCuts();
        const SaveCheck check = checkCut(arCut, pos, pos, cutNr_, newCut, selectedPlay);
        if (check.cutnr < 0) {
            say(check.message);
            return;
        }
    }
    seek(pos);
}

// A click outside any stored cut turns the markers off and returns false.
bool CutEditor::pb_cutsMouseDown(int64_t x) {
    const auto c = store_.cutAtColumn(path_, x, geometry_.bytesPerColumn);
    if (!c) {
        markersEnabled = false;
        return false;
    }
    loopStart_ = c->start;
    loopStop_ = c->stop;
    markersEnabled = true;
    sel_start = sel_stop = newCut = false;
    selectedPlay = true;
    cutNr_ = c->nr;
    return true;
}

void CutEditor::setCutNumber(int nr) {
    newCut = false;
    // The number is held between 1 and the highest stored number; when none is stored it becomes
    // 1.
    cutNr_ = std::max(1, std::min(nr, store_.f_GetMaxCutNr(path_)));
    playCutNr();
}

void CutEditor::playCutNr() {
    FCutXL = FCutXR = 0;
    proc_fillarCuts();
    // The slot holding this number; with gaps in the numbering slot n is not cut n.
    const int slot = arCut.slotOf(cutNr_);
    // Slot 0 means no stored cut has this number.
    if (slot == 0)
        return;
    loopStart_ = arCut.slot(slot).start;
    loopStop_ = arCut.slot(slot).stop;
    const int64_t bpp = geometry_.bytesPerColumn;
    if (bpp <= 0)
        return;
    // With viewW_ 800, a cut over columns 100 to 900 scrolls to 900, and one starting at 1000
    // scrolls to 600. A start left of the current view scrolls to 0 on the first page, or else to
    // the start.
    const int64_t s = loopStart_ / bpp, e = loopStop_ / bpp;
    if (s < viewW_ && viewW_ < e)
        scroll(e);
    if (s >= viewW_ - 1)
        scroll(s - viewW_ / 2);
    if (hooks_.scrollPosition && s < hooks_.scrollPosition())
        scroll(s < viewW_ ? 0 : s);
}

// Clears the selection, markers and cursor and resets the cut number to 1.
void CutEditor::doBreakCuts() {
    newCut = selectedPlay = sel_start = sel_stop = false;
    startText_.clear();
    stopText_.clear();
    markersEnabled = false;
    actualPos = 0;
    loopStart_ = 0;
    loopStop_ = 0;
    FCutXL = FCutXR = x_left = x_right = 0;
    proc_fillarCuts();
    cutNr_ = 1;
    if (hooks_.repaint)
        hooks_.repaint();
}

void CutEditor::btn_schnittSpeichernClick() {
    // Saving needs a marker to have been chosen. checkCut returns the number to write, or a
    // negative one with a message.
    if (!sel_start && !sel_stop)
        return;
    proc_fillarCuts();
    const Range l = loop();
    const SaveCheck check = checkCut(arCut, l.start, l.stop, cutNr_, newCut, selectedPlay);
    if (check.cutnr < 0) {
        say(check.message);
        return;
    }
    actualPos = l.start;
    if (!store_.writeCutlist(path_, check.cutnr, l.start, l.stop)) {
        say(tx(Tx::CutListError).arg(store_.lastError()));
        return;
    }
    doBreakCuts();
}

void CutEditor::btn_schnittLoeschenClick() {
    // A stored cut is deleted only while it is being played and the confirm hook answers yes; the
    // selection is reset either way.
    if (selectedPlay && hooks_.confirm && hooks_.confirm(tx(Tx::DeleteCutQuestion).arg(cutNr_))) {
        if (!store_.deleteCut(path_, cutNr_))
            say(tx(Tx::CutListError).arg(store_.lastError()));
    }
    doBreakCuts();
}

void CutEditor::deleteAllCuts() {
    if (store_.cutCount(path_) == 0) {
        say(tx(Tx::NoCutsPresent));
        return;
    }
    // Without a confirm hook nothing is deleted.
    if (!hooks_.confirm || !hooks_.confirm(tx(Tx::DeleteAllCutsQuestion)))
        return;
    if (store_.deleteAllCuts(path_) < 0)
        say(tx(Tx::CutListError).arg(store_.lastError()));
    doBreakCuts();
}

// ---- playback ----

void CutEditor::btn_playTitelClick() {
    // Plays the whole title from the cursor with the loop cleared. actualPos is restored after
    // doBreakCuts sets it to 0.
    if (!chan1_)
        return;
    const int64_t from = actualPos;
    loopStart_ = 0;
    loopStop_ = 0;
    selectedPlay = false;
    BASS_ChannelSetAttribute(chan1_, BASS_ATTRIB_TEMPO, float(tempo_));
    play(from);
    doBreakCuts();
    actualPos = from;
}

void CutEditor::btn_playSchnittBereichClick() {
    if (!chan1_)
        return;
    // Plays only when the loop start matches a stored cut's start; otherwise nothing happens.
    proc_fillarCuts();
    const int64_t start = loopStart_;
    for (int i = 1; i <= maxCuts; ++i) {
        if (arCut.isEmpty(i) || arCut.slot(i).start != start)
            continue;
        selectedPlay = true;
        actualPos = start;
        play(start);
        return;
    }
}

void CutEditor::btn_alleSchnitteSpielenClick() {
    // playingAll_ blocks re-entry from the nested event loop. Each stored cut plays until
    // Timer1Timer sets cutstopped_ or stop sets playstopped_; without a processEvents hook the
    // next cut starts at once.
    if (!chan1_ || playingAll_)
        return;
    proc_fillarCuts();
    playingAll_ = true;
    panelsEnabled = false;
    playstopped_ = false;
    for (int i = 1; i <= maxCuts && !playstopped_; ++i) {
        if (arCut.isEmpty(i))
            continue;
        loopStart_ = arCut.slot(i).start;
        loopStop_ = arCut.slot(i).stop;
        cutNr_ = arCut.slot(i).nr;
        const int64_t bpp = std::max<int64_t>(1, geometry_.bytesPerColumn);
        if (loopStop_ / bpp >= viewW_)
            scroll(loopStart_ / bpp);
        else
            scroll(0);
        selectedPlay = true;
        cutstopped_ = false;
        actualPos = loopStart_;
        play(loopStart_);
        while (!cutstopped_ && !playstopped_ && hooks_.processEvents)
            hooks_.processEvents();
    }
    playingAll_ = false;
    panelsEnabled = true;
    // Afterwards the loop is left on the first slot's cut when one is stored.
    if (!arCut.isEmpty(1)) {
        loopStart_ = arCut.slot(1).start;
        loopStop_ = arCut.slot(1).stop;
    }
    scroll(0);
    // Stop has already paused the stream, so pausing is needed only after a full pass.
    if (!playstopped_ && chan1_)
        BASS_ChannelPause(chan1_);
    doBreakCuts();
}

void CutEditor::spdbtn_pauseClick() {
    if (!chan1_)
        return;
    // Toggles between playing and paused; a stopped stream is left alone.
    const DWORD state = BASS_ChannelIsActive(chan1_);
    if (state == BASS_ACTIVE_PLAYING)
        BASS_ChannelPause(chan1_);
    else if (state == BASS_ACTIVE_PAUSED)
        BASS_ChannelPlay(chan1_, FALSE);
    actualPos = streamPosition();
}

void CutEditor::spdbtn_stopClick() {
    doBreakCuts();
    actualPos = 0;
    seek(0);
    scroll(0);
    if (chan1_)
        BASS_ChannelPause(chan1_);
    playstopped_ = true;
}

void CutEditor::setTempo(int percent) {
    tempo_ = std::clamp(percent, -100, 100);
    if (chan1_)
        BASS_ChannelSetAttribute(chan1_, BASS_ATTRIB_TEMPO, float(tempo_));
}

void CutEditor::setVolume(int position, int maximum) {
    // The slider becomes a ratio: position 50 of maximum 100 gives volume 0.5.
    if (chan1_ && maximum > 0)
        BASS_ChannelSetAttribute(chan1_, BASS_ATTRIB_VOL, float(position) / float(maximum));
}

void CutEditor::setEqualizer(bool on) {
    // The setting is saved before the stream is changed. eq_Channel records the stream, so
    // KillBassSettings removes the equalizer from it.
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, on ? 1 : 0);
    if (on) {
        eq_Channel = chan1_;
        // The equalizer window's settings are applied by whoever owns them; without that
        // hook the preview keeps its flat sound.
        if (hooks_.equalizerOn)
            hooks_.equalizerOn(chan1_);
    } else {
        RemoveEqualizer();
    }
}
