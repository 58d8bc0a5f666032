// What the playlist commands need from the window: questions, messages, progress and
// the few program states that refuse or change a command. Defaults do nothing, so tests
// and the command-line tool implement only what they observe.
#pragma once

#include <QString>

class IPlaylistUi {
public:
    virtual ~IPlaylistUi() = default;

    // Yes/No question; bigFont for the 12-point warnings.
    virtual bool ask(const QString& /*text*/, const QString& /*title*/, bool /*bigFont*/ = false) {
        return true;
    }
    // Modal message with an OK button.
    virtual void message(const QString& /*text*/) {}
    // Information message (the "Playliste laden" refusal).
    virtual void information(const QString& /*text*/) {}

    // The load progress bar under the list.
    virtual void progressStart(int /*maximum*/) {}
    virtual void progressValue(int /*value*/) {}
    virtual void progressEnd() {}
    // The busy window: label, gauge (hidden when maximum < 0), closed by busyEnd.
    virtual void busyStart(const QString& /*label*/, int /*maximum*/) {}
    virtual void busyValue(int /*value*/) {}
    virtual void busyEnd() {}
    // Lets pending window events run during long scans and loads.
    virtual void processEvents() {}
    virtual void setControlsEnabled(bool /*on*/) {}
    // Off "always on top" while a load may show dialogs; restore from the check box.
    virtual void suspendStayOnTop() {}
    virtual void restoreStayOnTop() {}

    // Program state read by the commands.
    virtual bool isCdTitle() const { return false; }
    virtual bool isConverting() const { return false; }
    virtual bool isRecording() const { return false; }
    // The file channel plays and the track label shows this 1-based number.
    virtual bool isPlayingTrack(int /*number*/) const { return false; }
    virtual void stopPlayback() {}
    // The current title is no CD track any more (a playlist was loaded).
    virtual void leaveCdMode() {}
    virtual void clearTagPanel() {}
    virtual void setBusyCursor(bool /*on*/) {}
};
