// Play control without a window: plays the selected row, pause, stop, seek, volume and
// mute, the work of the position timer, and the advance to the next title at the end.
// The window shows what it reports and forwards the user's commands.
#pragma once

#include "audio/bass.h"
#include "playback/PlayRules.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The list as play control sees it: rows, the selected one, and their paths.
class ITitleList {
public:
    virtual ~ITitleList() = default;
    virtual int count() const = 0;
    virtual int selected() const = 0;
    virtual void select(int row) = 0;          // select and centre
    virtual QString folder(int row) const = 0; // with trailing "/"
    virtual QString fileName(int row) const = 0;
};

class PlayControl : public QObject {
    Q_OBJECT
public:
    explicit PlayControl(ITitleList* list, QObject* parent = nullptr);
    // Stops and frees the playing channel and removes its end callback.
    ~PlayControl() override;

    PlaybackOptions options;
    bool converting = false;

    // Opens and starts the selected row; false when nothing could be played.
    bool f_PlayTitel();
    void play();  // resume, or play the selected row
    void pause(); // pause, or resume when paused
    void stop();  // ac_pressStopExecute for playback
    void playPause();
    // The next title by the advance rules, as at the end of a title.
    void next();
    // The row before, or the playing title from its start once it has played a few seconds.
    void previous();
    // Seeks to a position in seconds (the position bar's unit).
    void seekTo(int seconds);
    // Seeks to a byte position of the playing title (a stored position). Right after a long
    // title of a format whose timestamps cannot be trusted has opened, the seek waits for the
    // title's packet marks on a thread of its own and lands when they are there; of several
    // such seeks only the newest lands.
    void seekToPosition(QWORD bytes);
    void setVolume(int position, int maximum);
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    void setSliding(bool sliding) {
        sliding_ = sliding;
        shownSecond_ = -1;
    }

    // The position timer's work: reports the position and runs the advance at the end.
    void tick();

    int songLength() const { return songLength_; }
    int positionSeconds() const;
    bool isPlaying() const;
    bool isPaused() const;
    int playingRow() const { return playingRow_; }

    // Opening hooks: tag panel, equalizer, CD layer (all optional).
    std::function<void(int row, const QString& path)> onTitleOpened;
    std::function<HSTREAM(const QString& trackFile)> openCdTrack;

signals:
    void titleStarted(int row, const QString& path, int lengthSeconds);
    // The exact length replaced the estimate the title started on.
    void lengthChanged(int lengthSeconds);
    void positionChanged(int seconds, const QString& text);
    void levelsChanged(int left, int right);
    void stopped();
    void pausedChanged(bool paused);
    void statusChanged(int panel, const QString& text);

private:
    // Removes the end callback and frees the current channel, without telling anyone.
    void releaseChannel();
    void advance();
    void onEndSync(DWORD channel);
    Q_INVOKABLE void takeEndedChannels();
    static void endSyncProc(HSYNC, DWORD, DWORD, void* user);

    ITitleList* list_;
    int songLength_ = 0;
    int playingRow_ = -1;
    int volumePos_ = 100;
    int volumeMax_ = 100;
    bool muted_ = false;
    bool sliding_ = false;
    int shownSecond_ = -1; // the second last reported by the position timer
    HSYNC endSync_ = 0;
    // The newest seek; a waiting seek lands only while it still is.
    struct Seeks {
        std::mutex mu;
        uint64_t newest = 0;
    };
    std::shared_ptr<Seeks> seeks_ = std::make_shared<Seeks>();
    QThreadPool seekThread_; // one thread; its end waits for a seek still waiting
    // Ends reported by the mixing thread, handed to the window's thread under this lock.
    std::mutex endedMu_;
    std::vector<DWORD> ended_;
};
