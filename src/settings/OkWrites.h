// What OK of the settings dialog stores, in its fixed order: the music folder and the
// recording folder, then the recording tab's choices.
#pragma once

#include "recording/RecordingChoices.h"

#include <QList>
#include <QString>
#include <optional>

namespace settings {

struct OkValues {
    QString musicDirectory;
    QString recordDirectory;
    // Without a recording tab only the folders are stored.
    std::optional<recording::RecordingChoices> recording;
};

struct KeyWrite {
    QString section;
    QString key;
    QString value;
};

// The writes in the order OK makes them. Without an input source the stored one stays.
QList<KeyWrite> okWrites(const OkValues& v);

// The constant Ogg bitrate as a number: the entry's text, 400 when it is none.
int oggCbrNumber(const QString& entry);

// Sets the run's music folder and makes the writes one after the other. Stops at the first
// that fails and returns false with its cause; the ones before it are stored.
bool writeOkValues(const OkValues& v, QString* error);

} // namespace settings
