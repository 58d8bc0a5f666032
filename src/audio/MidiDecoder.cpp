// MIDI through FluidSynth with the General-MIDI soundfont from Debian. The player's own end is
// late by its release tail, so the length comes from the file's tempo map. Rendering is
// deterministic, so a seek re-renders from the start (or forward) and drops up to the target.
#include "audio/Decoder.h"
#include "audio/bass.h"
#include "base/RegularFile.h"

#ifdef VASKELO_HAVE_MIDI
#include <fluidsynth.h>
#endif

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audio {

namespace {

// Reads four bytes at p as a big-endian unsigned value; the caller must ensure p + 3 is within d.
uint32_t be32(const std::vector<uint8_t>& d, size_t p) {
    return uint32_t(d[p]) << 24 | uint32_t(d[p + 1]) << 16 | uint32_t(d[p + 2]) << 8 | d[p + 3];
}

// An RMI file is a RIFF "RMID" with the standard MIDI file in its "data" chunk.
bool unwrapRmi(std::vector<uint8_t>& d) {
    // Data that is not a RIFF RMID container is left untouched and reported as usable, so a plain
    // standard MIDI file passes straight through.
    if (d.size() < 12 || std::string(d.begin(), d.begin() + 4) != "RIFF" ||
        std::string(d.begin() + 8, d.begin() + 12) != "RMID")
        return true;
    size_t p = 12;
    while (p + 8 <= d.size()) {
        // RIFF chunk lengths are little-endian, unlike the big-endian lengths inside the MIDI data
        // itself.
        const uint32_t len = uint32_t(d[p + 4]) | uint32_t(d[p + 5]) << 8 |
                             uint32_t(d[p + 6]) << 16 | uint32_t(d[p + 7]) << 24;
        if (std::string(d.begin() + long(p), d.begin() + long(p) + 4) == "data") {
            if (p + 8 + len > d.size())
                return false;
            // On success d is replaced by the contents of the data chunk, so the caller parses the
            // inner file as if it had been read directly.
            d = std::vector<uint8_t>(d.begin() + long(p) + 8, d.begin() + long(p + 8 + len));
            return true;
        }
        // Chunks with an odd length are followed by one pad byte, which is skipped to reach the
        // next chunk header.
        p += 8 + len + (len & 1);
    }
    // Reaching the end without a data chunk means there is nothing to play.
    return false;
}

// Length of a standard MIDI file in seconds, following the tempo changes; -1 when malformed.
double smfSeconds(const std::vector<uint8_t>& d) {
    if (d.size() < 14 || std::string(d.begin(), d.begin() + 4) != "MThd")
        return -1;
    const int ntracks = d[10] << 8 | d[11];
    const int division = d[12] << 8 | d[13];
    if (division <= 0 || division & 0x8000)
        return -1;                       // SMPTE timing is not used by the files we play
    std::map<uint64_t, uint32_t> tempos; // tick -> microseconds per quarter
    uint64_t lastTick = 0;
    // The header chunk's own length is read from the file, so a header longer than six bytes is
    // skipped as a whole.
    size_t p = 8 + be32(d, 4);
    for (int t = 0; t < ntracks && p + 8 <= d.size(); ++t) {
        const size_t len = be32(d, p + 4);
        if (std::string(d.begin() + long(p), d.begin() + long(p) + 4) != "MTrk" ||
            p + 8 + len > d.size())
            return -1;
        size_t q = p + 8;
        const size_t end = p + 8 + len;
        uint64_t tick = 0;
        uint8_t status = 0;
        // Reads a variable-length quantity of at most four bytes, seven bits per byte, and stops
        // at the first byte without its high bit; it fails if the track ends first or four bytes
        // all carry the continuation bit.
        auto varlen = [&](uint64_t& v) {
            v = 0;
            for (int i = 0; i < 4 && q < end; ++i) {
                const uint8_t b = d[q++];
                v = v << 7 | (b & 0x7f);
                if (!(b & 0x80))
                    return true;
            }
            return false;
        };
        while (q < end) {
            uint64_t delta;
            if (!varlen(delta))
                break;
            tick += delta;
            if (q >= end)
                break;
            uint8_t b = d[q];
            // A byte with the high bit set is a new status; otherwise the previous status is
            // reused (running status) and the byte is data.
            if (b & 0x80) {
                status = b;
                ++q;
            }
            if (status == 0xff) {
                if (q >= end)
                    break;
                const uint8_t type = d[q++];
                uint64_t mlen;
                if (!varlen(mlen) || q + mlen > end)
                    break;
                // A tempo entry at the same tick in a later track overwrites the earlier one.
                if (type == 0x51 && mlen == 3)
                    tempos[tick] = uint32_t(d[q]) << 16 | uint32_t(d[q + 1]) << 8 | d[q + 2];
                q += mlen;
                // End of track stops this track's scan, so its last tick is the one where the end
                // marker sits.
                if (type == 0x2f)
                    break;
            } else if (status == 0xf0 || status == 0xf7) {
                uint64_t mlen;
                if (!varlen(mlen) || q + mlen > end)
                    break;
                q += mlen;
            } else if (status >= 0x80) {
                const int kind = status & 0xf0;
                // Program change and channel pressure carry one data byte; the other channel
                // messages carry two.
                q += (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
            } else {
                return -1; // data byte without a running status
            }
        }
        // The song ends at the latest tick reached by any track.
        lastTick = std::max(lastTick, tick);
        p = end;
    }
    double seconds = 0;
    uint64_t at = 0;
    uint32_t usPerQuarter = 500000;
    // Each span between tempo changes is converted at the tempo in force over it. With division
    // 480, a change to 250000 at tick 960, and the end at tick 1920: 960 ticks at the default
    // 500000 give 1.0 s, and the remaining 960 ticks give 0.5 s, for 1.5 s in all.
    for (const auto& [tick, tempo] : tempos) {
        // Tempo changes at or after the last tick do not affect the length.
        if (tick >= lastTick)
            break;
        seconds += double(tick - at) * usPerQuarter / 1e6 / division;
        at = tick;
        usPerQuarter = tempo;
    }
    seconds += double(lastTick - at) * usPerQuarter / 1e6 / division;
    return seconds;
}

#ifdef VASKELO_HAVE_MIDI

const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MidiDecoder : public Decoder {
public:
    MidiDecoder(std::vector<uint8_t> data, int rate, int64_t length)
        : data_(std::move(data)), rate_(rate), length_(length) {}
    ~MidiDecoder() override { close(); }

    bool start() {
        static std::once_flag quiet;
        // Logging is switched off once per process, not once per decoder.
        std::call_once(quiet, [] {
            // Errors reach the caller as error codes; the synthesizer's own log stays quiet.
            for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
                fluid_set_log_function(level, nullptr, nullptr);
        });
        // Any earlier synth and player are released, so start() also serves to restart playback
        // from the beginning.
        close();
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", rate_);
        fluid_settings_setnum(settings_, "synth.gain", 0.8);
        // Driving the player from rendered samples rather than the system clock makes each render
        // of the same data produce the same audio, which seek relies on.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        synth_ = new_fluid_synth(settings_);
        // On failure, the objects built so far stay allocated until the next close(), called from
        // start() or the destructor.
        if (!synth_ || fluid_synth_sfload(synth_, kSoundFont, 1) == FLUID_FAILED)
            return false;
        player_ = new_fluid_player(synth_);
        if (!player_ || fluid_player_add_mem(player_, data_.data(), data_.size()) != FLUID_OK ||
            fluid_player_play(player_) != FLUID_OK)
            return false;
        pos_ = 0;
        return true;
    }

    int rate() const override { return rate_; }
    int channels() const override { return 2; }
    int64_t lengthFrames() const override { return length_; }
    int64_t position() const override { return pos_; }

    int64_t read(float* out, int64_t frames) override {
        // Output is cut at the tempo-map length, so the release tail past the last note is never
        // rendered.
        const int64_t n = std::min(frames, length_ - pos_);
        if (n <= 0 || !synth_)
            return 0;
        // Writes interleaved stereo into out: left samples from offset 0 and right from offset 1,
        // each with a stride of 2.
        fluid_synth_write_float(synth_, int(n), out, 0, 2, out, 1, 2);
        pos_ += n;
        return n;
    }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > length_)
            return false;
        // Going backwards means rebuilding the synth and rendering again from frame 0.
        if (frame < pos_ && !start())
            return false;
        std::vector<float> scratch(8192 * 2);
        // Audio up to the target is rendered into scratch and dropped, 8192 frames at a time. A
        // seek to the current position renders nothing.
        while (pos_ < frame)
            if (read(scratch.data(), std::min<int64_t>(8192, frame - pos_)) <= 0)
                return false;
        return true;
    }

private:
    // The player is released before the synth it drives, and the synth before its settings.
    // Pointers are nulled afterwards, so calling close() twice is harmless.
    void close() {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
        }
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
        player_ = nullptr;
        synth_ = nullptr;
        settings_ = nullptr;
    }

    std::vector<uint8_t> data_;
    int rate_;
    int64_t length_;
    int64_t pos_ = 0;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
};

#endif

} // namespace

std::unique_ptr<Decoder> openMidiDecoder(const std::string& path, int rate, int& error) {
    // Only a regular file is read, and no MIDI file comes near this size.
    constexpr off_t kMaxBytes = off_t(64) << 20;
    const int fd = regularfile::openFd(path.c_str());
    if (fd < 0) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    struct stat st;
    std::vector<uint8_t> data;
    // A failed fstat or a file over the limit is reported as an open error, not a format error.
    bool read = ::fstat(fd, &st) == 0 && st.st_size <= kMaxBytes;
    if (read) {
        data.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // A short read keeps only the bytes actually received, and parsing continues on them.
        data.resize(got);
    }
    ::close(fd);
    // Parse failures from here on return with the format error set here.
    error = read ? BASS_ERROR_FILEFORM : BASS_ERROR_FILEOPEN;
    if (!read || !unwrapRmi(data))
        return nullptr;
    const double seconds = smfSeconds(data);
    // Rejects malformed data (-1), empty songs, and lengths beyond a day.
    if (seconds <= 0 || seconds > 24 * 3600)
        return nullptr;
#ifdef VASKELO_HAVE_MIDI
    if (rate <= 0)
        rate = 44100;
    // The length in frames is rounded to nearest; for example, 2.0 s at 44100 Hz gives 88200
    // frames.
    auto dec = std::make_unique<MidiDecoder>(std::move(data), rate, int64_t(seconds * rate + 0.5));
    if (!dec->start()) {
        error = BASS_ERROR_INIT;
        return nullptr;
    }
    error = BASS_OK;
    return dec;
#else
    (void)rate;
    error = BASS_ERROR_NOTAVAIL;
    return nullptr;
#endif
}

} // namespace audio
