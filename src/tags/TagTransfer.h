// Carries the tags and the first cover of a source file over into a file that an external
// tool has just made from it (conversion, normalisation, cutting), in the target's format.
// Sources and targets: MP3, FLAC, Ogg Vorbis, Opus and WMA. ffmpeg's own mapping misses
// what Ogg keeps on the stream and puts fields under keys of its own; this sets them all.
#pragma once

#include "tags/TagFields.h"

#include <QString>

struct TagTransferResult {
    bool written = false;    // the target's tags were written
    bool loadFailed = false; // a FLAC source could not be loaded; nothing was written
    int loadCode = 0;        // the FLAC loader's code then
    TagFieldSet source;      // the source's fields as the tag panel shows them
    QString error;
};

// The full transfer, with what the tag panel needs afterwards.
TagTransferResult transferTags(const QString& inputFile, const QString& outputFile);

// The conversion batch's hook: true when the target's tags were written.
bool TagsUebertragen(const QString& inputFile, const QString& outputFile);

// The message for a FLAC source that cannot be loaded.
QString transferLoadErrorText(int code);
