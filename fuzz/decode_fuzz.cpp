// Opening and the first decode of arbitrary bytes: the file goes through the layer the way
// playback opens it (MIDI by its header, everything else through the decoders), then a
// stretch is decoded, a seek is made into the middle and decoded again.
#include "audio/bass.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string scratchFile() {
    static std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp ? tmp : "/tmp") + "/vaskelo-fuzz-" + std::to_string(getpid());
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratchFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const bool midi = (size >= 4 && std::memcmp(data, "MThd", 4) == 0) ||
                      (size >= 12 && std::memcmp(data + 8, "RMID", 4) == 0);
    const DWORD flags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
    const DWORD h = midi ? BASS_MIDI_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags, 22050)
                         : BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, flags);
    if (!h) {
        if (BASS_ErrorGetCode() == BASS_OK)
            std::abort(); // a failure must carry an error code
        return 0;
    }
    std::vector<float> buf(8192);
    BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    if (length != QWORD(-1) && BASS_ChannelSetPosition(h, length / 2 / 8 * 8, BASS_POS_BYTE))
        BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
    BASS_ChannelGetLevel(h);
    BASS_StreamFree(h);
    return 0;
}
