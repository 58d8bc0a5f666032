// A private PulseAudio daemon with a null sink "vsink" for one test: its own folders, and
// PULSE_SERVER pointing at it so every client of the test process (and its children) uses it.
// Audio played into vsink can be captured from "vsink.monitor".
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class PrivatePulse {
public:
    // The null sink runs at this rate and sample format.
    explicit PrivatePulse(int rate = 44100, const char* format = "s16le");
    ~PrivatePulse();
    // Ends the daemon now, as a sound server that goes away under its clients.
    void stop();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // False when the daemon could not start; tests then skip with a clear message.
    bool ok() const { return ok_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
    int pid_ = 0;
};

} // namespace testsupport
