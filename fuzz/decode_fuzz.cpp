// Opening and the first decode of arbitrary bytes: the file goes through the layer the way
// playback opens it (MIDI by its header, everything else through the decoders), then a
// stretch is decoded, a seek is made into the middle (at most a few seconds in) and decoded
// again.
#include "ScratchFile.h"
#include "audio/bass.h"

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A seek renders or decodes everything before its target (MIDI always does), so a title
// that claims hours would make one input take minutes; a few seconds reach the same code.
constexpr double kFurthestSeekSeconds = 3.0;
// Small inputs already reach every demuxer and decoder; larger ones only decode longer.
constexpr size_t kMaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput)
        return 0;
    const QByteArray path = QFile::encodeName(fuzzing::scratchFile("fuzz.audio", data, size));
    if (path.isEmpty())
        return 0;

    const bool midi = (size >= 4 && std::memcmp(data, "MThd", 4) == 0) ||
                      (size >= 12 && std::memcmp(data + 8, "RMID", 4) == 0);
    const DWORD flags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
    const DWORD h = midi ? BASS_MIDI_StreamCreateFile(FALSE, path.constData(), 0, 0, flags, 22050)
                         : BASS_StreamCreateFile(FALSE, path.constData(), 0, 0, flags);
    if (!h) {
        if (BASS_ErrorGetCode() == BASS_OK)
            std::abort(); // a failure must carry an error code
        return 0;
    }
    std::vector<float> buf(8192);
    BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    if (length != QWORD(-1)) {
        const QWORD furthest = BASS_ChannelSeconds2Bytes(h, kFurthestSeekSeconds);
        const QWORD target = std::min(length / 2, furthest) / 8 * 8;
        if (BASS_ChannelSetPosition(h, target, BASS_POS_BYTE))
            BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
    }
    BASS_ChannelGetLevel(h);
    BASS_StreamFree(h);
    return 0;
}
