// A recording stand-in for the window: answers questions from a script and keeps every
// message, so the playlist commands run without a display.
#pragma once

#include "playlist/IPlaylistUi.h"

#include <QStringList>
#include <functional>
#include <ostream>

struct FakeUi : IPlaylistUi {
    bool answer = true;
    bool cdTitle = false;
    bool converting = false;
    bool recording = false;
    int playingTrack = -1;
    int stops = 0;
    QStringList questions;
    QStringList messages;
    QStringList informations;
    int progressMax = -2;
    std::function<void()> onEvents; // what the user does while a scan lets events run

    void processEvents() override {
        if (onEvents)
            onEvents();
    }
    bool ask(const QString& text, const QString&, bool) override {
        questions << text;
        return answer;
    }
    void message(const QString& text) override { messages << text; }
    void information(const QString& text) override { informations << text; }
    void progressStart(int maximum) override { progressMax = maximum; }
    bool isCdTitle() const override { return cdTitle; }
    bool isConverting() const override { return converting; }
    bool isRecording() const override { return recording; }
    bool isPlayingTrack(int n) const override { return n == playingTrack; }
    void stopPlayback() override { ++stops; }
};

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
