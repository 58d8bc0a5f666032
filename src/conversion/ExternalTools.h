// The command-line tools the program starts: where they live (only beside the program)
// and whether they are there.
#pragma once

#include <QString>

QString lamePath();
QString vorbisEncodePath();
QString flacPath();

// True when the encoder's file exists beside the program.
bool f_lameOK();
bool f_vorbisEncodeOK();
bool f_flacOK();

// The ffmpeg folder test that comes before every conversion.
bool ffmpegFolderOK();
// "kann <folder> nicht finden" / "can't find <folder>" in the current language.
QString ffmpegMissingMessage();

struct FfmpegVersion {
    bool ok = false; // ffmpeg ran and ended with exit code 0
    QString text;    // its console text, or a message saying why there is none
};

// The "ffmpeg-version" command: prgffmpeg -version with its console text.
FfmpegVersion ffmpegVersion();
