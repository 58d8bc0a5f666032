// Joins MP3 (or any readable) files into one MP3 file. The parts are decoded and joined by
// ffmpeg's concat filter, each resampled to the merge rate first, so sources with ID3v2 tags,
// covers or different sample rates give one valid MP3 whose length is the sum of the parts.
// The merged file gets the tag of a given file with its title set to "Merged MP3 file" and
// the fields that name one title cleared.
#pragma once

#include "conversion/ConvertCommand.h"

#include <QString>
#include <QStringList>

// The merge's settings: rate, quality mode and bitrate from the settings file ("MP3-bitrate"
// defaults to 128 here).
ConvertSettings mergeSettings(const QString& outputRate);

// The ffmpeg arguments (program not included) that join sources into destination.
QStringList mergeArguments(const QStringList& sources, const QString& destination,
                           const ConvertSettings& s);

struct MergeResult {
    bool ok = false;
    QString target;
    QStringList merged; // the sources that existed, in order
    double seconds = 0; // the merged file's playing time
    QString message;    // why nothing or no tag was written, in the current language
    bool tagWritten = false;
};

// Merges the existing files of sources into target with ffmpeg (missing ones are left out).
// Nothing is written under target's name unless ffmpeg succeeded. tagSource gives the tag
// (the title in the player); when it is empty, the first merged file's. Safe on a worker
// thread except for the tag step, which runs in finishMerge.
MergeResult mergeMp3Files(const QStringList& sources, const QString& target,
                          const ConvertSettings& s, const QString& ffmpeg);
// Writes the merged file's tag; sets tagWritten or message.
void writeMergedTag(MergeResult& result, const QString& tagSource);
