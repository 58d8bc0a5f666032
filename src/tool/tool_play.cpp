// vaskelo-tool play FILE [--seconds N]: plays the file on the output device of the settings,
// opened and wrapped as the program opens a title, to its end or for N seconds.
#include "audio/bass.h"
#include "playback/StreamOpen.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

const ToolCommand kPlayCommand{
    QStringLiteral("play"),
    QStringLiteral("FILE"),
    QStringLiteral("Plays the file as the program does, on the output device of the settings, "
                   "to its end."),
    {{QStringLiteral("seconds"), QStringLiteral("N"),
      QStringLiteral("stops once N seconds of the title have played")}},
    1,
    1};

namespace {

struct EndWait {
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
};

void onEnd(HSYNC, DWORD, DWORD, void* user) {
    auto* w = static_cast<EndWait*>(user);
    {
        std::lock_guard lock(w->mu);
        w->ended = true;
    }
    w->cv.notify_all();
}

} // namespace

int runPlay(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kPlayCommand, args, &a))
        return *exit;
    double seconds = -1;
    if (a.isSet(QStringLiteral("seconds"))) {
        bool ok = false;
        seconds = a.value(QStringLiteral("seconds")).toDouble(&ok);
        if (!ok || !(seconds > 0) || !std::isfinite(seconds))
            return usageError(kPlayCommand.name, QStringLiteral("--seconds needs a number > 0"));
    }
    setconfig();
    const QString file = QFileInfo(a.positional.first()).absoluteFilePath();
    if (openTitle(file) != OpenResult::Opened) {
        BASS_Free();
        return 1;
    }
    const HSTREAM ch = chan;
    EndWait wait;
    // Titles are opened looping, as in the program: the first end is the end.
    BASS_ChannelSetSync(ch, BASS_SYNC_END, 0, onEnd, &wait);
    BASS_ChannelPlay(ch, FALSE);
    const QWORD stopAt = seconds > 0 ? BASS_ChannelSeconds2Bytes(ch, seconds) : QWORD(-1);
    // Looked at ten times a second; the end itself wakes this thread at once. The position is
    // asked without holding the wait's lock: the end sync takes that lock from inside the mixer,
    // which holds the channel's.
    for (;;) {
        if (BASS_ChannelGetPosition(ch, BASS_POS_BYTE) >= stopAt)
            break;
        std::unique_lock lock(wait.mu);
        if (wait.ended ||
            wait.cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return wait.ended; }))
            break;
    }
    BASS_ChannelStop(ch);
    BASS_StreamFree(ch);
    chan = 0;
    BASS_Free();
    return 0;
}
