/*
 * Helpers the audio subcommands share around decoding. readRangeOptions turns --from and --seconds
 * into numbers and reports a bad value through usageError with exit status 2. fileProblem inspects
 * the file itself, and openProblem maps the decoder's error code, so a failed open can be told in
 * words. writeRawFloat pulls float samples from an already opened decoding channel into a
 * SafeFile. It commits that file only when every write succeeded.
 */
#include "tool/AudioInput.h"

#include "base/FileErrors.h"
#include "base/RegularFile.h"
#include "base/SafeFile.h"
#include "tool/ToolArgs.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool parseSeconds(const QString& text, double* value) {
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && *value >= 0 && std::isfinite(*value);
}

std::optional<int> readRangeOptions(const ToolCommand& command, const ToolArgs& args, double* from,
                                    double* seconds) {
    *from = 0;
    *seconds = -1;
    // An absent option keeps the default set above: from 0, seconds -1 (to the end). The first bad
    // value ends the loop with status 2.
    for (const auto& [name, target] :
         {std::pair{QStringLiteral("from"), from}, std::pair{QStringLiteral("seconds"), seconds}}) {
        if (args.isSet(name) && !parseSeconds(args.value(name), target))
            return usageError(command.name,
                              QStringLiteral("--%1 needs a number of seconds, not \"%2\"")
                                  .arg(name, args.value(name)));
    }
    return std::nullopt;
}

QString fileProblem(const QString& file) {
    const int fd = regularfile::openFd(QFile::encodeName(file).constData());
    if (fd < 0)
        return fileErrorCause(errno);
    struct stat st {};
    // A failed fstat counts as not empty, and the descriptor is closed on both paths.
    const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
    ::close(fd);
    return empty ? QStringLiteral("is empty") : QString();
}

QString openProblem(int code) {
    switch (code) {
    case BASS_ERROR_FILEOPEN:
        return QStringLiteral("cannot be opened");
    case BASS_ERROR_FILEFORM:
    case BASS_ERROR_NOTAUDIO:
        return QStringLiteral("is not an audio file the decoder knows");
    case BASS_ERROR_CODEC:
        return QStringLiteral("uses a codec the decoder does not have");
    case BASS_ERROR_FORMAT:
        return QStringLiteral("has a sample format the decoder does not support");
    case BASS_ERROR_MEM:
        return QStringLiteral("needs more memory than there is");
    default:
        return QStringLiteral("cannot be decoded (error %1)").arg(code);
    }
}

QString writeRawFloat(HSTREAM channel, const QString& out, double seconds, int64_t* frames) {
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(channel, &info);
    *frames = 0;
    SafeFile file(out);
    const qint64 frameBytes = qint64(info.chans) * 4;
    // left counts bytes, not frames. For example, 2 s at 44100 Hz stereo is 88200 frames × 8 bytes
    // = 705600 bytes. A value of -1 reads until the channel ends.
    qint64 left = seconds < 0 ? -1 : qint64(std::llround(seconds * info.freq)) * frameBytes;
    std::vector<float> buf(size_t(4096) * info.chans);
    bool good = file.open();
    while (good && left != 0) {
        DWORD want = DWORD(buf.size() * sizeof(float));
        // The last request is trimmed to what is left, so no more than the asked length is
        // written.
        if (left > 0 && qint64(want) > left)
            want = DWORD(left);
        const DWORD got = BASS_ChannelGetData(channel, buf.data(), want | BASS_DATA_FLOAT);
        // -1 is the decoder's error return and 0 means no more data. Both stop the loop, and what
        // was already written is still committed.
        if (got == DWORD(-1) || got == 0)
            break;
        good = file.write(reinterpret_cast<const char*>(buf.data()), qint64(got)) == qint64(got);
        *frames += got / frameBytes;
        if (left > 0)
            left -= qint64(got);
    }
    if (!good || !file.commit())
        return file.errorText();
    return {};
}
