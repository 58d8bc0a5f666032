// The cut editor without its window: the title's playback stream with tempo, the waveform
// geometry and scan, the selection with its start and end markers, fine-tuning in 0.1 s
// steps, picking stored cuts, saving and deleting them, and playing the title, one cut for a
// number of passes, or all cuts in turn. The window forwards its controls here and draws
// what this reports; questions and messages go back through the hooks.
#pragma once

#include "audio/bass.h"
#include "cutmodule/CutStore.h"
#include "cutmodule/WaveGeometry.h"
#include "cutmodule/WaveformScanner.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// The decoding stream the cut module measures and plays: 16-bit samples whatever the output
// takes, so that stored byte positions keep one meaning on every machine.
HSTREAM openCutStream(const QString& path, DWORD extraFlags = 0);

class CutEditor {
public:
    enum class FineTarget { Start, Stop, Cursor };
    struct Range {
        int64_t start = 0;
        int64_t stop = 0;
    };
    struct Hooks {
        std::function<void(const QString&)> message;      // a plain message box
        std::function<bool(const QString&)> confirm;      // Yes / No
        std::function<void()> repaint;                    // both paint boxes
        std::function<void(int64_t column)> scrollTo;     // the view's left column
        std::function<int64_t()> scrollPosition;          // the view's left column now
        std::function<void()> processEvents;              // while all cuts play in turn
        std::function<void(HSTREAM channel)> equalizerOn; // the equalizer's settings on a channel
    };

    CutEditor(SqliteDb& db, Hooks hooks);
    // Stops the scan (waiting for it) and frees the streams.
    ~CutEditor();

    // Opens the title for playing and scanning in a view of viewWidth columns. Returns an
    // empty text, or the message why it cannot be edited.
    QString open(const QString& path, int viewWidth);
    // Starts the waveform scan on a second stream; false leaves the picture flat.
    bool f_PlayFile();

    // ---- what the window shows ----
    const QString& path() const { return path_; }
    HSTREAM channel() const { return chan1_; }
    int64_t length() const { return length_; }
    const WaveGeometry& geometry() const { return geometry_; }
    const WaveformScanner* scanner() const { return scanner_.get(); }
    double seconds(int64_t bytes) const;
    QString durationStatus() const;
    QString timeText() const { return SecondsToTimeStr(seconds(actualPos)); }
    QString startText() const { return startText_; }
    QString stopText() const { return stopText_; }
    const CutSlots& cuts() const { return arCut; }
    Range loop() const { return {loopStart_.load(), loopStop_.load()}; }
    int64_t actualPos = 0;
    int cutNumber() const { return cutNr_; }
    int maxCutNumber() { return store_.f_GetMaxCutNr(path_); }
    bool newCut = false;
    bool selectedPlay = false;
    bool sel_start = false;
    bool sel_stop = false;
    bool panelsEnabled = true;
    bool markersEnabled = false;
    FineTarget fineTarget = FineTarget::Cursor;
    // Columns of the selection markers as last drawn; nothing is selected while
    // x_left >= x_right.
    int64_t x_left = 0, x_right = 0;
    // Bracket columns of the cut being defined in the strip.
    int64_t FCutXL = 0, FCutXR = 0;
    int loopcount = 0;
    int destcount = 0;
    bool isPlaying() const;
    bool isPaused() const;
    bool playingAll() const { return playingAll_; }
    CutStore& store() { return store_; }

    // ---- what the user does ----
    void setViewWidth(int width) { viewW_ = std::max(1, width); }
    void FormShow();
    void Timer1Timer();
    void btn_neuerSchnittClick(bool checked);
    bool btn_SelStartClick();
    bool btn_selstopClick();
    void Feintuning(int delta);
    void PBMouseDown(int64_t x);
    bool pb_cutsMouseDown(int64_t x);
    void setCutNumber(int nr); // the up-down control and the cut-number button
    void playCutNr();
    void doBreakCuts();
    void btn_schnittSpeichernClick();
    void btn_schnittLoeschenClick();
    void deleteAllCuts();
    void btn_playTitelClick();
    void btn_playSchnittBereichClick();
    void btn_alleSchnitteSpielenClick();
    void spdbtn_pauseClick();
    void spdbtn_stopClick();
    void stopAll() { playstopped_ = true; } // ends a run through all cuts (closing)
    void setPasses(const QString& text);
    void setTempo(int percent);
    void setVolume(int position, int maximum);
    void setEqualizer(bool on);
    // Updates the marker columns and time texts from the loop, as drawing the lines does.
    void markerLines();
    void proc_fillarCuts();

private:
    void play(int64_t from);
    void seek(int64_t position);
    // The start (true) or end marker; a new cut takes the stream's position for it.
    bool chooseMarker(bool start);
    void SetLoopEnd(int64_t position);
    static void LoopSyncProc(HSYNC, DWORD channel, DWORD, void* user);
    void scroll(int64_t column);
    void KillBassSettings();
    int64_t streamPosition() const;
    void say(const QString& text);

    CutStore store_;
    Hooks hooks_;
    QString path_;
    HSTREAM chan1_ = 0;
    HSYNC lsync_ = 0;
    int64_t length_ = 0;
    int viewW_ = 1;
    WaveGeometry geometry_;
    std::unique_ptr<WaveformScanner> scanner_;
    CutSlots arCut;
    // The loop bounds are read by the loop-end sync on the mixing thread.
    std::atomic<int64_t> loopStart_{0};
    std::atomic<int64_t> loopStop_{0};
    int cutNr_ = 1;
    QString startText_, stopText_;
    bool cutstopped_ = false;
    bool playstopped_ = false;
    bool playingAll_ = false;
    int tempo_ = 0;
};
