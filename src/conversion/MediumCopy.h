// Copying the ticked titles into a folder, typically on a USB stick or memory card, with a
// running number in front of each name or without. The audio files already there are
// renumbered (or lose their numbers) first, and titles already there are not copied again.
// Each copy is written beside its target and renamed when complete, so a stick pulled out
// halfway never holds a half file under a title's name.
#pragma once

#include "conversion/ConvertRows.h"

#include <QString>
#include <QStringList>
#include <functional>

// Digits of the running number for a count of audio files: 2 below 100, 3 below 1000, else 4.
int numberWidth(int count);
// The name without a leading number and its dash ("03 - Song.mp3" -> "Song.mp3"); the name
// itself when it does not start with a number other than 0.
QString withoutLeadingNumber(const QString& fileName);

struct MediumCopyItem {
    enum Status {
        Copied,
        AlreadyThere, // its name is on the medium: unticked, not copied
        Missing,      // the source does not exist: left out
        Failed,       // the copy could not be written; nothing under the target's name
    };
    int row = -1;
    QString source;
    QString target;
    Status status = Failed;
    QString error;
};

struct MediumCopyResult {
    bool started = false; // false: the folder name was too short or no row was ticked
    QList<MediumCopyItem> items;
    QStringList renameErrors; // files on the medium that kept their old name
};

// TitelAufSpeichermediumSpeichern: copies the ticked rows into folder, with numbers when
// NrAngabe. each is told about every ticked row in playlist order as it is done; the event
// loop runs between files.
MediumCopyResult
TitelAufSpeichermediumSpeichern(ConvertRows& rows, const QString& folder, bool NrAngabe,
                                const std::function<void(const MediumCopyItem&)>& each = {});
