/*
 * Finds the encoders in the program's bin folder and reaches ffmpeg through the ffmpegpath and
 * prgffmpeg paths, reporting whether each is present and what "ffmpeg -version" prints.
 */
#include "conversion/ExternalTools.h"

#include "base/Paths.h"
#include "base/ProcessRunner.h"
#include "base/Texts.h"

#include <QFileInfo>

QString lamePath() {
    return AppPath + QStringLiteral("bin/lame");
}

QString vorbisEncodePath() {
    return AppPath + QStringLiteral("bin/oggenc2");
}

QString flacPath() {
    return AppPath + QStringLiteral("bin/flac");
}

bool f_lameOK() {
    return QFileInfo::exists(lamePath());
}

bool f_vorbisEncodeOK() {
    return QFileInfo::exists(vorbisEncodePath());
}

bool f_flacOK() {
    return QFileInfo::exists(flacPath());
}

// An empty ffmpegpath counts as missing before any file-system check is made.
bool ffmpegFolderOK() {
    return !ffmpegpath.isEmpty() && QFileInfo(ffmpegpath).isDir();
}

QString ffmpegMissingMessage() {
    return tx(Tx::CannotFind).arg(ffmpegpath);
}

FfmpegVersion ffmpegVersion() {
    FfmpegVersion v;
    // A missing program returns ok false with a message, and no process is started.
    if (!QFileInfo::exists(prgffmpeg)) {
        v.text = tx(Tx::CannotFind).arg(prgffmpeg);
        return v;
    }
    QByteArray out;
    try {
        // ok is true only for exit code 0, but the captured output is kept for a non-zero exit as
        // well.
        v.ok = RunWaitAndCaptureOutput(prgffmpeg, {QStringLiteral("-version")}, &out) == 0;
        v.text = QString::fromUtf8(out);
    } catch (const ProcessError& e) {
        // A ProcessError from the runner becomes the text, and ok stays false.
        v.text = QString::fromStdString(e.what());
    }
    return v;
}
