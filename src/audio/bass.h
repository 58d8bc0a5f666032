// The audio layer's public interface: channels are 32-bit handles (0 = failure), positions
// and lengths are bytes of the decoded stream in the channel's own sample format (16-bit
// integer, or 32-bit float with BASS_SAMPLE_FLOAT). Control calls may come from any thread;
// syncs and stream callbacks run on the output's mixing thread.
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;
using HSYNC = DWORD;
using HFX = DWORD;
using HPLUGIN = DWORD;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// ---- error codes ----
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_NOTAUDIO = 17;
constexpr int BASS_ERROR_ILLTYPE = 19;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_NOPLAY = 24;
constexpr int BASS_ERROR_FREQ = 25;
constexpr int BASS_ERROR_NOTFILE = 27;
constexpr int BASS_ERROR_EMPTY = 31;
constexpr int BASS_ERROR_CREATE = 33;
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_DECODE = 38;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_CODEC = 44;
constexpr int BASS_ERROR_ENDED = 45;
constexpr int BASS_ERROR_UNKNOWN = -1;

// ---- configuration ----
constexpr DWORD BASS_CONFIG_FLOATDSP = 9;
constexpr DWORD BASS_CONFIG_CD_CDDB_SERVER = 0x10204;

// ---- sample, stream and music flags ----
constexpr DWORD BASS_SAMPLE_8BITS = 1;
constexpr DWORD BASS_SAMPLE_MONO = 2;
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_SAMPLE_FX = 0x80;
constexpr DWORD BASS_SAMPLE_FLOAT = 256;
constexpr DWORD BASS_MUSIC_RAMP = 0x200;
constexpr DWORD BASS_FX_FREESOURCE = 0x10000;
constexpr DWORD BASS_STREAM_PRESCAN = 0x20000;
constexpr DWORD BASS_STREAM_AUTOFREE = 0x40000;
constexpr DWORD BASS_STREAM_DECODE = 0x200000;
// Ours: a decoding stream read once from start to end (see audio::DecoderUse::onePass).
constexpr DWORD BASS_STREAM_ONEPASS = 0x1000000;
constexpr DWORD BASS_MUSIC_DECODE = BASS_STREAM_DECODE;
constexpr DWORD BASS_UNICODE = 0x80000000;

// ---- device flags ----
constexpr DWORD BASS_DEVICE_ENABLED = 1;
constexpr DWORD BASS_DEVICE_DEFAULT = 2;
constexpr DWORD BASS_DEVICE_INIT = 4;

// ---- channel states ----
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

constexpr DWORD BASS_POS_BYTE = 0;

// ---- attributes ----
constexpr DWORD BASS_ATTRIB_FREQ = 1;
constexpr DWORD BASS_ATTRIB_VOL = 2;
constexpr DWORD BASS_ATTRIB_TEMPO = 0x10000;
constexpr DWORD BASS_ATTRIB_TEMPO_PITCH = 0x10001;
constexpr DWORD BASS_ATTRIB_TEMPO_FREQ = 0x10002;

// ---- data requests (BASS_ChannelGetData length) ----
constexpr DWORD BASS_DATA_AVAILABLE = 0;
constexpr DWORD BASS_DATA_FLOAT = 0x40000000;
constexpr DWORD BASS_DATA_FFT256 = 0x80000000;  // 128 magnitudes
constexpr DWORD BASS_DATA_FFT512 = 0x80000001;  // 256
constexpr DWORD BASS_DATA_FFT1024 = 0x80000002; // 512
constexpr DWORD BASS_DATA_FFT2048 = 0x80000003; // 1024
constexpr DWORD BASS_DATA_FFT4096 = 0x80000004; // 2048
constexpr DWORD BASS_DATA_FFT8192 = 0x80000005; // 4096

// ---- syncs ----
constexpr DWORD BASS_SYNC_POS = 0;
constexpr DWORD BASS_SYNC_END = 2;
constexpr DWORD BASS_SYNC_FREE = 8;
constexpr DWORD BASS_SYNC_MIXTIME = 0x40000000;
constexpr DWORD BASS_SYNC_ONETIME = 0x80000000;

// ---- effects ----
constexpr DWORD BASS_FX_BFX_PEAKEQ = 0x10004;
constexpr int BASS_BFX_CHANALL = -1;

// ---- channel types ----
constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
constexpr DWORD BASS_CTYPE_STREAM_MIDI = 0x10d00;
constexpr DWORD BASS_CTYPE_STREAM_CD = 0x10200;
constexpr DWORD BASS_CTYPE_MUSIC_MOD = 0x20000;
constexpr DWORD BASS_CTYPE_STREAM_TEMPO = 0x1f200;

// A stream callback returns the bytes written, with this bit set at the end of the stream.
constexpr DWORD BASS_STREAMPROC_END = 0x80000000;

using SYNCPROC = void (*)(HSYNC handle, DWORD channel, DWORD data, void* user);
using STREAMPROC = DWORD (*)(HSTREAM handle, void* buffer, DWORD length, void* user);

struct BASS_DEVICEINFO {
    const char* name;
    const char* driver;
    DWORD flags;
};

struct BASS_CHANNELINFO {
    DWORD freq;
    DWORD chans;
    DWORD flags;
    DWORD ctype;
    DWORD origres;
    HPLUGIN plugin;
    DWORD sample;
    const char* filename;
};

// Peaking equalizer band: bandwidth in octaves applies when fQ is 0.
struct BASS_BFX_PEAKEQ {
    int lBand;
    float fBandwidth;
    float fQ;
    float fCenter;
    float fGain;
    int lChannel;
};

// ---- set-up ----
DWORD BASS_GetVersion();
DWORD BASS_FX_GetVersion();
BOOL BASS_SetConfig(DWORD option, DWORD value);
DWORD BASS_GetConfig(DWORD option);
BOOL BASS_SetConfigPtr(DWORD option, const void* value);
// device: -1 default output, 0 "No sound" (real-time clock without a sound server), 1.. devices.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
BOOL BASS_Free();
BOOL BASS_Stop();
BOOL BASS_Start();
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
DWORD BASS_GetDevice();
int BASS_ErrorGetCode();

// ---- opening ----
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// proc == nullptr makes a stream that produces silence.
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC proc, void* user);
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags,
                      DWORD freq);
HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD flags, DWORD freq);
HSTREAM BASS_WMA_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags);
HSTREAM BASS_MPC_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags);
HSTREAM BASS_TTA_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags);
HSTREAM BASS_APE_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags);
HSTREAM BASS_FLAC_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD flags);
HSTREAM BASS_AAC_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags);
HSTREAM BASS_MP4_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags);
HSTREAM BASS_ALAC_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD flags);
HSTREAM BASS_AC3_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                  DWORD flags);
HSTREAM BASS_OPUS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD flags);
// Wraps a decoding channel in a playable tempo stream (BASS_FX_FREESOURCE frees the source).
// A CD track file ("<device>/TrackNN.cda") as a stream, through the opener the CD layer installs.
HSTREAM BASS_CD_StreamCreateFile(const void* file, DWORD flags);
HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags);
float BASS_FX_TempoGetRateRatio(DWORD chan);

// ---- control ----
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
// Low word left, high word right, each 0..32768; 0xFFFFFFFF on error.
DWORD BASS_ChannelGetLevel(DWORD handle);
// length: bytes of sample data (optionally | BASS_DATA_FLOAT) or a BASS_DATA_FFT* request.
// Returns the bytes read, or 0xFFFFFFFF on error.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC proc, void* user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority);
BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx);
BOOL BASS_FXSetParameters(HFX handle, const void* params);
BOOL BASS_FXGetParameters(HFX handle, void* params);
BOOL BASS_StreamFree(HSTREAM handle);
BOOL BASS_MusicFree(HMUSIC handle);

namespace audio {
// Our own addition: a file stream opens on the container's estimate of its length and measures
// the exact length in the background; this waits for that measurement (for batch work and
// tests; playback never waits). False for an unknown handle.
bool settleLength(DWORD handle);
// True once the length is the measured one (true for an unknown handle: nothing to wait for).
bool lengthIsExact(DWORD handle);
// True while a seek of this stream to the byte position would first wait for the background
// scan's packet marks (a long title of a format whose timestamps cannot be trusted, right
// after opening). The seek itself waits for them without holding the stream, which keeps
// playing meanwhile.
bool seekWouldWait(DWORD handle, QWORD pos);
// Waits until that seek would not wait (at once when it would not).
void waitUntilSeekable(DWORD handle, QWORD pos);
} // namespace audio
