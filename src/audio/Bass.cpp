// The layer's functions: a handle registry over the channel objects, the current output
// device, and the per-thread error code.
#include "audio/bass.h"

#include "audio/Channel.h"
#include "audio/Output.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

using namespace audio;

namespace {

// The error code of the last call made on this thread; every exported function ends through fail
// or ok, so BASS_ErrorGetCode reports the calling thread's own last result whatever other threads
// do.
thread_local int lastError = BASS_OK;

// Records the code and passes the failure value through, so each early exit stays one return
// expression.
template <typename T> T fail(int code, T value) {
    lastError = code;
    return value;
}
// Clears the code to BASS_OK, so a success after a failure does not report the old error.
template <typename T> T ok(T value) {
    lastError = BASS_OK;
    return value;
}

// Maps channel handles to channels and effect handles to their owner and parameters. One mutex
// guards both maps and the counter, and channel, sync and effect handles are all drawn from that
// one counter.
struct Registry {
    std::mutex mu;
    std::unordered_map<DWORD, std::shared_ptr<Channel>> channels;
    struct FxEntry {
        DWORD owner;
        std::shared_ptr<PeakEq> eq;
    };
    std::unordered_map<DWORD, FxEntry> fxOwner; // effect handle -> channel and parameters
    DWORD next = 1;

    // Returns the counter and advances it; on wrap-around it skips 0 and 0xFFFFFFFF. Example: with
    // next at 0xFFFFFFFE that value is returned and next becomes 1. No handle is ever 0, the value
    // the failing creators return, or DWORD(-1).
    DWORD newHandle() {
        DWORD h = next++;
        if (next == 0 || next == 0xFFFFFFFF)
            next = 1;
        return h;
    }
};

Registry& reg() {
    static Registry r;
    return r;
}

// mu guards output, number, list and cddbServer; rate and floatDsp are atomics read without the
// lock.
struct Device {
    std::mutex mu;
    std::unique_ptr<Output> output;
    // Stays -1 until BASS_Init succeeds; BASS_Free clears the output but leaves the number.
    int number = -1; // device in use
    std::atomic<DWORD> rate{48000};
    std::atomic<bool> floatDsp{false};
    std::vector<DeviceEntry> list; // index 0 "No sound", then PulseAudio
    std::string cddbServer;
};

Device& dev() {
    static Device d;
    return d;
}

// Returns a shared_ptr copy, so the caller keeps the channel alive even if another thread removes
// its handle meanwhile.
std::shared_ptr<Channel> find(DWORD handle) {
    std::lock_guard lock(reg().mu);
    auto it = reg().channels.find(handle);
    return it == reg().channels.end() ? nullptr : it->second;
}

// The handle is written into the channel before the channel goes into the map.
DWORD add(std::shared_ptr<Channel> ch) {
    std::lock_guard lock(reg().mu);
    const DWORD h = reg().newHandle();
    ch->handle = h;
    reg().channels[h] = std::move(ch);
    return h;
}

Output* currentOutput() {
    std::lock_guard lock(dev().mu);
    return dev().output.get();
}

bool deviceReady() {
    std::lock_guard lock(dev().mu);
    return dev().output != nullptr;
}

// The sound server is queried without the lock, and the lock is held only for the swap. Entry 0 is
// always "No sound". With any sinks, entry 1 is "Default" with an empty driver, followed by the
// sinks; with none, the list holds entry 0 only.
void refreshDeviceList() {
    std::vector<DeviceEntry> list{{"No sound", ""}};
    const auto sinks = pulseDevices();
    if (!sinks.empty()) {
        list.push_back({"Default", ""});
        list.insert(list.end(), sinks.begin(), sinks.end());
    }
    std::lock_guard lock(dev().mu);
    dev().list = std::move(list);
}

// File names are UTF-8 on this platform, with or without the Unicode flag.
std::string fileName(const void* file) {
    // A null name becomes an empty path, which the openers refuse with BASS_ERROR_FILEOPEN.
    return file ? static_cast<const char*>(file) : "";
}

// Shared opener for file streams. Memory streams are refused, the path must name a regular file,
// and a stream that is not decode-only needs an initialised device. MIDI renders at freq when it
// is above 1, else at the device rate; every other file goes through FFmpeg.
HSTREAM openWith(bool mem, const void* file, DWORD flags, bool midi, DWORD freq = 0) {
    if (mem)
        return fail(BASS_ERROR_NOTAVAIL, 0u);
    const std::string path = fileName(file);
    if (path.empty())
        return fail(BASS_ERROR_FILEOPEN, 0u);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail(BASS_ERROR_FILEOPEN, 0u);
    if (!(flags & BASS_STREAM_DECODE) && !deviceReady())
        return fail(BASS_ERROR_INIT, 0u);
    int err = BASS_OK;
    std::unique_ptr<Decoder> dec;
    if (midi) {
        const int rate = freq > 1 ? int(freq) : int(dev().rate);
        dec = openMidiDecoder(path, rate, err);
    } else {
        audio::DecoderUse use;
        use.onePass = (flags & BASS_STREAM_ONEPASS) != 0;
        // Length is measured unless one-pass is asked for; a prescan forces it even in one-pass.
        use.measureLength = !use.onePass || (flags & BASS_STREAM_PRESCAN) != 0;
        dec = openFfmpegDecoder(path, err, use);
    }
    if (!dec)
        return fail(err ? err : BASS_ERROR_FILEFORM, 0u);
    auto ch = std::make_shared<FileStream>(std::move(dec), flags);
    ch->filename = path;
    if (midi)
        ch->ctype = BASS_CTYPE_STREAM_MIDI;
    // A prescan asks for the exact length before the stream is used: byte positions stored
    // against it (the cut lists) must not rest on the container's estimate.
    if (flags & BASS_STREAM_PRESCAN)
        ch->settleLength();
    return ok(add(std::move(ch)));
}

// Null until setCdTrackOpener runs; while it is null, CD streams fail with BASS_ERROR_FILEOPEN.
std::atomic<CdTrackOpener> cdOpener{nullptr};

void freeChannel(const std::shared_ptr<Channel>& ch);

// Marks the channel stopped and calls its free syncs (type's low 16 bits) under the channel lock.
// It then clears all syncs, so no position or end sync fires afterwards, and takes the channel out
// of the mixer when an output exists.
void detach(const std::shared_ptr<Channel>& ch) {
    {
        std::lock_guard lock(ch->mu);
        ch->state = BASS_ACTIVE_STOPPED;
        for (const auto& s : ch->syncs)
            if ((s.type & 0xffff) == BASS_SYNC_FREE)
                s.proc(s.handle, ch->handle, 0, s.user);
        ch->syncs.clear();
    }
    if (Output* out = currentOutput())
        out->remove(ch.get());
}

// Handle and owned effects leave the registry first, so no lookup finds the channel while it is
// torn down. With BASS_FX_FREESOURCE set, its source is freed too, and that source's own flag can
// free the one below it.
void freeChannel(const std::shared_ptr<Channel>& ch) {
    {
        std::lock_guard lock(reg().mu);
        reg().channels.erase(ch->handle);
        std::erase_if(reg().fxOwner, [&](const auto& kv) { return kv.second.owner == ch->handle; });
    }
    detach(ch);
    if (ch->source && (ch->flags & BASS_FX_FREESOURCE))
        freeChannel(ch->source);
}

// Integer division drops a partial frame: 10 bytes at 4 bytes per frame is 2 frames.
int64_t toFrames(const Channel& ch, QWORD bytes) {
    return int64_t(bytes / QWORD(ch.bytesPerFrame()));
}

} // namespace

void audio::setCdTrackOpener(CdTrackOpener opener) {
    cdOpener = opener;
}

// Unlike openWith, only a non-empty path and a registered opener are checked; the file system is
// left to the opener.
HSTREAM BASS_CD_StreamCreateFile(const void* file, DWORD flags) {
    const std::string path = fileName(file);
    const CdTrackOpener opener = cdOpener;
    if (path.empty() || !opener)
        return fail(BASS_ERROR_FILEOPEN, 0u);
    if (!(flags & BASS_STREAM_DECODE) && !deviceReady())
        return fail(BASS_ERROR_INIT, 0u);
    int err = BASS_OK;
    std::unique_ptr<Decoder> dec = opener(path, err);
    if (!dec)
        return fail(err ? err : BASS_ERROR_FILEOPEN, 0u);
    auto ch = std::make_shared<FileStream>(std::move(dec), flags);
    ch->filename = path;
    ch->ctype = BASS_CTYPE_STREAM_CD;
    return ok(add(std::move(ch)));
}

// ---- set-up ----

DWORD BASS_GetVersion() {
    return 0x02041100;
}
DWORD BASS_FX_GetVersion() {
    return 0x02040c00;
}

// Only BASS_CONFIG_FLOATDSP is accepted; any other option fails with BASS_ERROR_ILLPARAM.
BOOL BASS_SetConfig(DWORD option, DWORD value) {
    if (option == BASS_CONFIG_FLOATDSP) {
        dev().floatDsp = value != 0;
        return ok(TRUE);
    }
    return fail(BASS_ERROR_ILLPARAM, FALSE);
}

DWORD BASS_GetConfig(DWORD option) {
    // Unknown options answer DWORD(-1) together with BASS_ERROR_ILLPARAM.
    if (option == BASS_CONFIG_FLOATDSP)
        return ok(DWORD(dev().floatDsp));
    return fail(BASS_ERROR_ILLPARAM, DWORD(-1));
}

BOOL BASS_SetConfigPtr(DWORD option, const void* value) {
    if (option == BASS_CONFIG_CD_CDDB_SERVER) {
        std::lock_guard lock(dev().mu);
        // A null pointer clears the server name.
        dev().cddbServer = value ? static_cast<const char*>(value) : "";
        return ok(TRUE);
    }
    return fail(BASS_ERROR_ILLPARAM, FALSE);
}

// The frequency must lie in 8000..384000. Device -1 asks for the default, and a second call
// without BASS_Free fails with BASS_ERROR_ALREADY.
BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*) {
    if (freq < 8000 || freq > 384000)
        return fail(BASS_ERROR_FREQ, FALSE);
    // "No sound" is a clock of our own: asking the sound server for its sinks would only
    // connect a client library that aborts the process when it cannot close a file.
    if (device != 0)
        refreshDeviceList();
    int count;
    {
        std::lock_guard lock(dev().mu);
        if (dev().output)
            return fail(BASS_ERROR_ALREADY, FALSE);
        // Device 0 skips the refresh, so on a first call the list may still be empty; entry 0 is
        // added so the count is at least 1.
        if (dev().list.empty())
            dev().list.push_back({"No sound", ""});
        count = int(dev().list.size());
    }
    // The default is the sound server when one answers, else the clock of "No sound".
    int number = device;
    // After a refresh with sinks, the list is "No sound", "Default", then the sinks, so -1 picks
    // 1; with no sinks the count is 1 and -1 picks 0.
    if (number == -1)
        number = count > 1 ? 1 : 0;
    if (number < 0 || number >= count)
        return fail(BASS_ERROR_DEVICE, FALSE);
    std::unique_ptr<Output> out;
    if (number == 0) {
        out = makeNullOutput(int(freq));
    } else {
        std::string sink;
        {
            std::lock_guard lock(dev().mu);
            // The driver name is copied under the lock, and the output is built without holding
            // it.
            sink = dev().list[size_t(number)].driver;
        }
        out = makePulseOutput(int(freq), sink);
    }
    // An output that cannot start leaves the device uninitialised.
    if (!out || !out->start())
        return fail(BASS_ERROR_DEVICE, FALSE);
    std::lock_guard lock(dev().mu);
    dev().output = std::move(out);
    dev().number = number;
    dev().rate = freq;
    return ok(TRUE);
}

// The output is taken out under the lock and its thread stopped before any channel is detached, so
// mixing has ended by then. Every channel and effect handle becomes invalid, free syncs fire, and
// detach finds no output to remove from.
BOOL BASS_Free() {
    std::unique_ptr<Output> out;
    {
        std::lock_guard lock(dev().mu);
        if (!dev().output)
            return fail(BASS_ERROR_INIT, FALSE);
        out = std::move(dev().output);
    }
    out->stopThread();
    std::vector<std::shared_ptr<Channel>> all;
    {
        std::lock_guard lock(reg().mu);
        for (auto& [h, ch] : reg().channels)
            all.push_back(ch);
        reg().channels.clear();
        reg().fxOwner.clear();
    }
    for (auto& ch : all)
        detach(ch);
    return ok(TRUE);
}

// Pauses the whole output; each channel keeps its own state, and BASS_Start or a channel play
// resumes it.
BOOL BASS_Stop() {
    Output* out = currentOutput();
    if (!out)
        return fail(BASS_ERROR_INIT, FALSE);
    out->setPaused(true);
    return ok(TRUE);
}

BOOL BASS_Start() {
    Output* out = currentOutput();
    if (!out)
        return fail(BASS_ERROR_INIT, FALSE);
    out->setPaused(false);
    return ok(TRUE);
}

// Queries are expected to start at device 0, which rebuilds the list; the other numbers read that
// same list. Device 1 is flagged default, or device 0 when it is the only entry; the device in use
// also carries BASS_DEVICE_INIT.
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
    if (!info)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    {
        std::lock_guard lock(dev().mu);
        if (dev().list.empty())
            dev().list.push_back({"No sound", ""});
    }
    if (device == 0)
        refreshDeviceList();
    std::lock_guard lock(dev().mu);
    if (device >= dev().list.size())
        return fail(BASS_ERROR_DEVICE, FALSE);
    // The strings live as long as the list, which is only replaced on device 0's query.
    const DeviceEntry& e = dev().list[device];
    info->name = e.name.c_str();
    info->driver = e.driver.c_str();
    info->flags = BASS_DEVICE_ENABLED;
    if (device == 1 || (device == 0 && dev().list.size() == 1))
        info->flags |= BASS_DEVICE_DEFAULT;
    if (dev().output && int(device) == dev().number)
        info->flags |= BASS_DEVICE_INIT;
    return ok(TRUE);
}

DWORD BASS_GetDevice() {
    std::lock_guard lock(dev().mu);
    if (!dev().output)
        return fail(BASS_ERROR_INIT, DWORD(-1));
    return ok(DWORD(dev().number));
}

int BASS_ErrorGetCode() {
    return lastError;
}

// ---- opening ----

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD, QWORD, DWORD flags) {
    return openWith(mem, file, flags, false);
}

// Accepts 1000..384000 Hz and 1 to 32 channels; the stream takes its samples from the callback.
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC proc, void* user) {
    if (freq < 1000 || freq > 384000 || chans < 1 || chans > 32)
        return fail(BASS_ERROR_ILLPARAM, 0u);
    if (!(flags & BASS_STREAM_DECODE) && !deviceReady())
        return fail(BASS_ERROR_INIT, 0u);
    return ok(add(std::make_shared<ProcStream>(int(freq), int(chans), flags, proc, user)));
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD, DWORD, DWORD flags, DWORD) {
    const HSTREAM h = openWith(mem, file, flags, false);
    // A module opens through the plain file path and is only marked as music on success; with a 0
    // handle, find finds nothing and openWith's error stays.
    if (auto ch = find(h))
        ch->ctype = BASS_CTYPE_MUSIC_MOD;
    return h;
}

HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD, QWORD, DWORD flags,
                                   DWORD freq) {
    return openWith(mem, file, flags, true, freq);
}

// Every add-on opener below is the plain file opener; the format is left to the decoder.
#define VASKELO_DECODER_ADDON(fn)                                                                  \
    HSTREAM fn(BOOL mem, const void* file, QWORD, QWORD, DWORD flags) {                            \
        return openWith(mem, file, flags, false);                                                  \
    }
VASKELO_DECODER_ADDON(BASS_WMA_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_MPC_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_TTA_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_APE_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_FLAC_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_AAC_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_MP4_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_ALAC_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_AC3_StreamCreateFile)
VASKELO_DECODER_ADDON(BASS_OPUS_StreamCreateFile)
#undef VASKELO_DECODER_ADDON

HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags) {
    auto src = find(chan);
    if (!src)
        return fail(BASS_ERROR_HANDLE, 0u);
    // A tempo stream needs a decode-only source, which it holds through a shared reference.
    if (!src->isDecode())
        return fail(BASS_ERROR_DECODE, 0u);
    if (!(flags & BASS_STREAM_DECODE) && !deviceReady())
        return fail(BASS_ERROR_INIT, 0u);
    return ok(add(std::make_shared<TempoStream>(src, flags)));
}

float BASS_FX_TempoGetRateRatio(DWORD chan) {
    auto ch = find(chan);
    auto* tempo = dynamic_cast<TempoStream*>(ch.get());
    // An unknown handle and a channel of another kind both fail with BASS_ERROR_HANDLE.
    if (!tempo)
        return fail(BASS_ERROR_HANDLE, 0.0f);
    std::lock_guard lock(ch->mu);
    return ok(tempo->rateRatio());
}

// ---- control ----

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    // Decode-only channels cannot be played. Restart rewinds; without it, an ended stream of known
    // length rewinds, and anything else resumes where it stands.
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    if (ch->isDecode())
        return fail(BASS_ERROR_DECODE, FALSE);
    Output* out = currentOutput();
    if (!out)
        return fail(BASS_ERROR_INIT, FALSE);
    {
        std::lock_guard lock(ch->mu);
        if (restart)
            ch->seek(0);
        else if (ch->ended() && ch->lengthFrames() > 0)
            ch->seek(0);
        ch->state = BASS_ACTIVE_PLAYING;
    }
    out->add(ch);
    // Playing one channel also lifts a BASS_Stop of the whole output.
    out->setPaused(false);
    return ok(TRUE);
}

BOOL BASS_ChannelPause(DWORD handle) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    if (ch->isDecode())
        return fail(BASS_ERROR_DECODE, FALSE);
    DWORD expected = BASS_ACTIVE_PLAYING;
    // One atomic step pauses only a playing channel; a paused one reports ALREADY, any other state
    // NOPLAY.
    if (!ch->state.compare_exchange_strong(expected, BASS_ACTIVE_PAUSED))
        return fail(expected == BASS_ACTIVE_PAUSED ? BASS_ERROR_ALREADY : BASS_ERROR_NOPLAY, FALSE);
    return ok(TRUE);
}

BOOL BASS_ChannelStop(DWORD handle) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    {
        std::lock_guard lock(ch->mu);
        // Unlike freeing, the handle and syncs stay and the channel can be played again; resetMix
        // clears its mixer state.
        ch->state = BASS_ACTIVE_STOPPED;
        ch->resetMix();
    }
    if (Output* out = currentOutput())
        out->remove(ch.get());
    return ok(TRUE);
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    // A decode-only channel has no play state: it counts as playing while data remains.
    if (ch->isDecode()) {
        std::lock_guard lock(ch->mu);
        return ok(ch->ended() ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING);
    }
    return ok(DWORD(ch->state));
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, QWORD(-1));
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_NOTAVAIL, QWORD(-1));
    std::lock_guard lock(ch->mu);
    // Frames times bytes per frame: 44100 frames at 4 bytes each is 176400.
    return ok(QWORD(ch->positionFrames()) * QWORD(ch->bytesPerFrame()));
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_NOTAVAIL, FALSE);
    // A seek that needs the scan's packet marks waits for them without holding the channel,
    // so that it keeps playing and answering until then.
    if (pos > (QWORD(1) << 62))
        return fail(BASS_ERROR_POSITION, FALSE);
    // Positions above 2^62 were refused just before, so the conversion starts from a bounded
    // value.
    const int64_t frame = toFrames(*ch, pos);
    ch->waitUntilSeekable(frame);
    std::lock_guard lock(ch->mu);
    // A frame the channel's seek refuses fails with BASS_ERROR_POSITION.
    if (!ch->seek(frame))
        return fail(BASS_ERROR_POSITION, FALSE);
    return ok(TRUE);
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, QWORD(-1));
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_NOTAVAIL, QWORD(-1));
    std::lock_guard lock(ch->mu);
    return ok(QWORD(ch->lengthFrames()) * QWORD(ch->bytesPerFrame()));
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, -1.0);
    // Partial frames are dropped before dividing: 176400 bytes at 4 bytes per frame and 44100 Hz
    // is 1.0 second.
    return ok(double(toFrames(*ch, pos)) / ch->rate);
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, QWORD(-1));
    // The negated comparison also catches NaN; infinity is refused separately.
    if (!(pos >= 0) || !std::isfinite(pos))
        return fail(BASS_ERROR_ILLPARAM, QWORD(-1));
    // Rounded to whole frames: 0.5 s at 44100 Hz is 22050 frames, times bytes per frame.
    return ok(QWORD(std::llround(pos * ch->rate)) * QWORD(ch->bytesPerFrame()));
}

// Attributes are atomic on every channel kind, so setting one never waits for the mixing
// thread, nor makes it wait.
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    // An attribute the channel kind does not take fails with BASS_ERROR_ILLTYPE.
    if (!ch->setAttribute(attrib, value))
        return fail(BASS_ERROR_ILLTYPE, FALSE);
    return ok(TRUE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    if (!value)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    if (!ch->getAttribute(attrib, *value))
        return fail(BASS_ERROR_ILLTYPE, FALSE);
    return ok(TRUE);
}

namespace {

// Frames of what is being heard now: from the recent history of a playing channel (behind
// by the output's latency), or decoded on the spot from a decoding channel.
bool currentFrames(Channel& ch, int frames, std::vector<float>& data) {
    // A decode-only channel is read forward by this call, so measuring it advances its position; a
    // short read leaves zeros in the buffer.
    if (ch.isDecode()) {
        std::lock_guard lock(ch.mu);
        data.assign(size_t(frames) * size_t(ch.channels), 0.0f);
        return ch.pull(data.data(), frames) > 0;
    }
    if (ch.state != BASS_ACTIVE_PLAYING)
        return false;
    int skip = 0;
    // The output's latency is converted to channel frames: 4800 frames at a 48000 Hz output is
    // 4410 frames for a 44100 Hz channel, skipped from the newest history.
    if (Output* out = currentOutput())
        skip = int(int64_t(out->latencyFrames()) * ch.rate / out->rate());
    ch.recent(data, frames, skip);
    return true;
}

} // namespace

DWORD BASS_ChannelGetLevel(DWORD handle) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, DWORD(-1));
    std::vector<float> data;
    // rate/50 frames, at least 1: 882 frames at 44100 Hz.
    const int frames = std::max(1, ch->rate / 50); // 20 ms
    if (!currentFrames(*ch, frames, data))
        return fail(ch->isDecode() ? BASS_ERROR_ENDED : BASS_ERROR_NOPLAY, DWORD(0));
    return ok(peakLevel(data.data(), frames, ch->channels));
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, DWORD(-1));
    if (length >= BASS_DATA_FFT256 && length <= BASS_DATA_FFT8192) {
        // FFT256 gives 256 frames, and each step up doubles it, up to FFT8192. The frames are
        // averaged to mono before the transform. The return value counts the source bytes, n times
        // bytes per frame; with a null buffer nothing is written.
        const int n = 256 << (length - BASS_DATA_FFT256);
        std::vector<float> data;
        if (!currentFrames(*ch, n, data))
            return fail(ch->isDecode() ? BASS_ERROR_ENDED : BASS_ERROR_NOPLAY, DWORD(-1));
        std::vector<float> mono(size_t(n), 0.0f);
        for (int i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < ch->channels; ++c)
                sum += data[size_t(i) * size_t(ch->channels) + size_t(c)];
            mono[size_t(i)] = sum / float(ch->channels);
        }
        if (buffer)
            fftMagnitudes(mono.data(), n, static_cast<float*>(buffer));
        return ok(DWORD(n * ch->bytesPerFrame()));
    }
    // Nothing is buffered ahead of the reader, so the available amount is always 0.
    if (length == BASS_DATA_AVAILABLE)
        return ok(0u);
    // Float comes out when either the request or the channel asks for it; the flag is then
    // stripped so length is a plain byte count.
    const bool asFloat = (length & BASS_DATA_FLOAT) || (ch->flags & BASS_SAMPLE_FLOAT);
    length &= ~BASS_DATA_FLOAT;
    if (!buffer)
        return fail(BASS_ERROR_ILLPARAM, DWORD(-1));
    if (!ch->isDecode())
        return fail(BASS_ERROR_NOTAVAIL, DWORD(-1));
    const int sampleBytes = asFloat ? 4 : 2;
    // Whole frames only: 1000 bytes of 16-bit stereo is 250 frames.
    const int64_t frames = length / DWORD(sampleBytes * ch->channels);
    std::lock_guard lock(ch->mu);
    int64_t got;
    if (asFloat) {
        got = ch->pull(static_cast<float*>(buffer), frames);
    } else {
        std::vector<float> tmp(size_t(frames) * size_t(ch->channels));
        got = ch->pull(tmp.data(), frames);
        auto* out = static_cast<int16_t*>(buffer);
        for (int64_t i = 0; i < got * ch->channels; ++i)
            out[i] =
                int16_t(std::lround(std::clamp(tmp[size_t(i)] * 32768.0f, -32768.0f, 32767.0f)));
    }
    // No frames when some were asked for means the end. A request shorter than one frame asks for
    // none and returns 0 as success.
    if (got == 0 && frames > 0)
        return fail(BASS_ERROR_ENDED, DWORD(-1));
    return ok(DWORD(got * sampleBytes * ch->channels));
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    if (!info)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    *info = BASS_CHANNELINFO{};
    info->freq = DWORD(ch->rate);
    info->chans = DWORD(ch->channels);
    info->flags = ch->flags;
    info->ctype = ch->ctype;
    // Reports 32 bits for float channels and 16 otherwise.
    info->origres = (ch->flags & BASS_SAMPLE_FLOAT) ? 32 : 16;
    // Points into the channel's own string, valid while the channel exists.
    info->filename = ch->filename.c_str();
    return ok(TRUE);
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC proc, void* user) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, 0u);
    // Only POS, END and FREE syncs are taken; the bits above the low 16 stay with the stored type.
    // A POS parameter is converted from bytes to frames.
    const DWORD base = type & 0xffff;
    if (!proc || (base != BASS_SYNC_POS && base != BASS_SYNC_END && base != BASS_SYNC_FREE))
        return fail(BASS_ERROR_ILLTYPE, 0u);
    HSYNC h;
    {
        std::lock_guard lock(reg().mu);
        // The handle comes from the registry lock and is stored under the channel lock; the two
        // locks are never held together here.
        h = reg().newHandle();
    }
    std::lock_guard lock(ch->mu);
    ch->syncs.push_back({h, type, base == BASS_SYNC_POS ? toFrames(*ch, param) : 0, proc, user});
    return ok(h);
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    std::lock_guard lock(ch->mu);
    const auto n = std::erase_if(ch->syncs, [&](const auto& s) { return s.handle == sync; });
    // A sync that is not on this channel fails with BASS_ERROR_HANDLE.
    return n ? ok(TRUE) : fail(BASS_ERROR_HANDLE, FALSE);
}

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, 0u);
    // Only the peaking equalizer is supported; every other type fails with BASS_ERROR_ILLTYPE.
    if (type != BASS_FX_BFX_PEAKEQ)
        return fail(BASS_ERROR_ILLTYPE, 0u);
    HFX h;
    auto eq = std::make_shared<PeakEq>();
    {
        std::lock_guard lock(reg().mu);
        h = reg().newHandle();
        // Registered with its parameters so that findFx reaches them without the channel lock.
        reg().fxOwner[h] = {handle, eq};
    }
    std::lock_guard lock(ch->mu);
    Channel::Fx fx{h, priority, std::move(eq)};
    // Effects stay in descending priority. A new one goes before the first of lower priority, so
    // equal priorities keep the order they were added in.
    auto at = std::find_if(ch->effects.begin(), ch->effects.end(),
                           [&](const auto& e) { return e.priority < priority; });
    ch->effects.insert(at, std::move(fx));
    return ok(h);
}

namespace {

// The parameters of an effect, reached without the channel's lock: the mixing thread never
// waits for a control call that changes a band.
std::shared_ptr<PeakEq> findFx(HFX fx) {
    std::lock_guard lock(reg().mu);
    auto it = reg().fxOwner.find(fx);
    return it == reg().fxOwner.end() ? nullptr : it->second.eq;
}

} // namespace

BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    {
        std::lock_guard lock(reg().mu);
        auto it = reg().fxOwner.find(fx);
        // The effect must belong to this channel; an effect of another channel fails like an
        // unknown one.
        if (it == reg().fxOwner.end() || it->second.owner != handle)
            return fail(BASS_ERROR_HANDLE, FALSE);
        reg().fxOwner.erase(it);
    }
    std::lock_guard lock(ch->mu);
    std::erase_if(ch->effects, [&](const auto& e) { return e.handle == fx; });
    return ok(TRUE);
}

BOOL BASS_FXSetParameters(HFX handle, const void* params) {
    if (!params)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    const auto eq = findFx(handle);
    if (!eq)
        return fail(BASS_ERROR_HANDLE, FALSE);
    BASS_BFX_PEAKEQ p;
    // Copied into a local struct; setBand decides whether the band values are accepted.
    std::memcpy(&p, params, sizeof p);
    return eq->setBand(p) ? ok(TRUE) : fail(BASS_ERROR_ILLPARAM, FALSE);
}

BOOL BASS_FXGetParameters(HFX handle, void* params) {
    if (!params)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    const auto eq = findFx(handle);
    if (!eq)
        return fail(BASS_ERROR_HANDLE, FALSE);
    BASS_BFX_PEAKEQ p;
    // The caller's struct is read in and handed to getBand, and written back only when getBand
    // succeeds.
    std::memcpy(&p, params, sizeof p);
    if (!eq->getBand(p))
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    std::memcpy(params, &p, sizeof p);
    return ok(TRUE);
}

BOOL BASS_StreamFree(HSTREAM handle) {
    auto ch = find(handle);
    if (!ch)
        return fail(BASS_ERROR_HANDLE, FALSE);
    freeChannel(ch);
    return ok(TRUE);
}

BOOL BASS_MusicFree(HMUSIC handle) {
    // Modules are plain streams here, so freeing one is freeing a stream.
    return BASS_StreamFree(handle);
}

bool audio::settleLength(DWORD handle) {
    auto ch = find(handle);
    if (!ch)
        return false;
    std::lock_guard lock(ch->mu);
    // Measures the exact length on demand, holding the channel lock throughout.
    ch->settleLength();
    return true;
}

bool audio::seekWouldWait(DWORD handle, QWORD pos) {
    auto ch = find(handle);
    // An unknown handle never waits.
    return ch && ch->seekWouldWait(toFrames(*ch, pos));
}

void audio::waitUntilSeekable(DWORD handle, QWORD pos) {
    if (auto ch = find(handle))
        ch->waitUntilSeekable(toFrames(*ch, pos));
}

bool audio::lengthIsExact(DWORD handle) {
    auto ch = find(handle);
    // An unknown handle counts as exact, so a caller has nothing to wait for.
    if (!ch)
        return true;
    std::lock_guard lock(ch->mu);
    return ch->lengthIsExact();
}
