// The rules of play control that need no window and no sound: which row follows a title,
// how times and the status bar's bit rate and type read.
#pragma once

#include <QString>
#include <functional>

struct PlaybackOptions {
    bool onlyThisLine = false; // "nur aktuelle Zeile"
    bool nachListe = true;     // "nach Liste"
    bool zufall = false;       // "zufällig"
    bool playloop = true;      // "wiederholen"
};

struct AdvanceDecision {
    bool play = false; // false: stop and give the list the focus
    int row = -1;
};

// The row that follows the title in row `current` of a list of `count` rows.
// `random(n)` returns a row in 0 .. n - 1.
AdvanceDecision nextTrack(int count, int current, const PlaybackOptions& options,
                          const std::function<int(int)>& random);

// "Previous": within the first seconds of a title, the row before it (the first row stays
// itself); later, the same title from its start. `elapsedSeconds` is 0 when nothing plays.
// Returns -1 when there is no row to go to.
int previousTrack(int count, int current, int elapsedSeconds);
// How long a title must have played before "previous" restarts it instead of going back.
constexpr int kRestartAfterSeconds = 3;

// A uniform random row in 0 .. cnt - 1.
int f_fn_zufall(int cnt);

// "mm:ss" for titles shorter than an hour, else "h:mm:ss"; the form follows the title's
// length, not the position shown.
QString SecToTime(int seconds, int songLengthSeconds);

// Status panel 2 for a file title of the given (lower-case, dotted) extension.
QString bitrateText(const QString& ext, int kbps, bool vbr);
// Status panel 3: two blanks and the upper-cased extension without its dot.
QString typeText(const QString& ext);
