// Turning a playlist row into a playing channel: the row's path, the decoder chosen by the
// extension (with a content test for Opus in ".ogg"), the tempo wrapper, MIDI and tracker
// modules, and the output device set-up with its fallback and Sound-Reset. Messages for the
// user go through a callback so that the window shows them.
#pragma once

#include "audio/bass.h"

#include <QString>
#include <functional>

// ---- process-wide playback state ----
extern HSTREAM chan;       // the current file title's channel (a tempo stream), 0 when none
extern DWORD CDstream[10]; // one CD stream per drive index
extern int curdrive;       // drive index of the current CD title
extern bool AudioCD;       // the current title is a CD track
extern DWORD floatable;    // BASS_SAMPLE_FLOAT when the output takes float samples, else 0
extern DWORD freq;         // output rate
extern int output_device;  // output device number in use, -1 = default
extern int tempo;          // tempo in percent applied to every new file title
extern QString _filename;  // path of the title being opened

// ---- messages ----
enum class MessageIcon { Information, Error };
// Shows a message with an OK button; the window installs one, the default writes to stderr.
using MessageSink =
    std::function<void(const QString& text, const QString& title, MessageIcon icon)>;
void setMessageSink(MessageSink sink);
// Called when the output cannot be initialised at all (default: std::exit(1)).
void setFatalHandler(std::function<void()> handler);

QString missingFileMessage();
// ext with its dot, in any case.
QString cannotPlayMessage(const QString& ext);

// ---- the routines ----
// Path of a row from its folder (sub-item 1) and file name (sub-item 0); empty for row < 0.
QString f_verify(int row, const QString& folder, const QString& fileName);
// Opens `file` with the decoder of its extension; the Unicode flag is added to `flags`.
HSTREAM SetExtStreamCreate(const QString& file, DWORD flags);
bool OggLooksLikeOpus(const QString& file);
// MIDI files join the transport like any other title: this opens a decoding MIDI stream that
// the caller wraps in the tempo stream (flags are passed through with the Unicode flag).
HSTREAM playMidi(const QString& file, DWORD flags);
bool isMidiExtension(const QString& path);
// 1 = a file, 0 = a folder, -1 = nothing there.
int f_DataType(const QString& path);

// The decoding stream of a file title as playback opens it (without the tempo wrapper):
// MIDI through the MIDI stream, else the decoder of the extension, else the module loader.
HSTREAM openDecodeStream(const QString& path, DWORD extraFlags = 0);

// The hooks the opening steps need from the rest of the program.
struct OpenHooks {
    std::function<void()> stopPlayback;                 // the Stop command
    std::function<void(HSTREAM)> applyEqualizer;        // equalizer on the new channel
    std::function<void()> fillTagPanel;                 // file titles only
    std::function<HSTREAM(const QString&)> openCdTrack; // CD layer; null = none yet
    std::function<bool(int drive)> cdDriveReady;
    std::function<void(int drive)> releaseCdDrive;
};

enum class OpenResult { Opened, Missing, CannotPlay, CdNotReady };
// Opens the title at `path` (already resolved by f_verify): frees the previous channels,
// opens and wraps the new one, applies tempo and equalizer; shows the messages itself.
OpenResult openTitle(const QString& path, const OpenHooks& hooks = {});
// The channel of the current title: the CD stream of curdrive in CD mode, else chan.
HSTREAM currentChannel();

// Frees and initialises the output device from "outputdevice", falling back to the default.
void setconfig();
// Float probe: sets floatable to BASS_SAMPLE_FLOAT when a float stream can be made.
void probeFloat();

struct SoundResetHooks {
    std::function<bool()> converting;
    std::function<void(int ms)> wait; // waits while the event loop runs
    std::function<void()> processEvents;
    std::function<DWORD()> loopbackMixRate; // rate of the chosen capture device; null = freq
    std::function<void()> playTitle;        // f_PlayTitel
};
// Re-opens the output device and resumes the current title where it was.
void SoundReset(const SoundResetHooks& hooks);
