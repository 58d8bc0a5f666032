// What a recording is written with: the encoder choice and its options from the settings, the
// encoder programs' argument lists, the recording's folder and file name.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace recording {

enum class Encoder { Mp3 = 0, Ogg = 1, Wav = 2, Flac = 3 };
enum StereoMode { Mono = 0, Stereo = 1, JointStereo = 2, DualChannel = 3 };

struct EncoderOptions {
    Encoder encoder = Encoder::Mp3;
    int stereoMode = Mono;
    bool mp3Vbr = true;
    int mp3Quality = 0; // lame -V, 0 best to 9
    int mp3Bitrate = 128;
    bool oggVbr = false;
    int oggQualityIndex = 11; // list position; the quality is one less
    QString oggBitrate = QStringLiteral("400");
};

// Reads the options as a recording starts them.
EncoderOptions readEncoderOptions();

QString encoderExtension(Encoder e);
// The name the status bar shows while recording.
QString encoderName(Encoder e);
// The encoder program beside ours; empty for WAV, which we write ourselves.
QString encoderProgram(Encoder e);
// True when the encoder can be used: WAV always, the others when their program exists.
bool encoderPresent(Encoder e);

// The argument list of the encoder program, reading its audio from standard input.
// rate is the capture rate; file the output path.
QStringList encoderArguments(const EncoderOptions& o, int rate, const QString& file);

// The managed Ogg bitrates (kbit/s) the Vorbis encoder accepts at a rate and channel count.
struct VorbisBitrates {
    int lowest = 0;
    int highest = 0;
};
VorbisBitrates vorbisManagedBitrates(int rate, int channels);
// The rate a managed Ogg recording is encoded at: above 48 kHz Vorbis has no managed mode.
int oggManagedRate(int rate);
// The stored Ogg bitrate brought into what the encoder accepts for the recording's channels.
int oggManagedBitrate(const EncoderOptions& o, int rate);

// Channels fed to the encoder, as its command line declares them: two for Ogg (raw, or mixed
// down by oggenc itself), one for mono, two for MP3 and FLAC, else the capture's own count.
int encodedChannels(const EncoderOptions& o, int captureChannels);
// Channels of the finished file.
int fileChannels(const EncoderOptions& o, int captureChannels);
// False where the command line declares raw samples (FLAC, and Ogg with "-C"): those get
// no WAV header, which would otherwise be read as a click at the start.
bool encoderWantsHeader(const EncoderOptions& o);

// The configured folder trimmed and without one trailing "/".
QString recordingFolder(const QString& configured);
// "<local date> <hh-mm-ss> record.<ext>": the user's date form, with ":" and "/" made "-"
// so that the name is one file in the folder.
QString recordingFileName(const QDateTime& at, Encoder e);

// One 30 ms step of the level meter: the shown level falls by 0.1 and jumps up to a
// higher new level at once.
double meterStep(double shown, double level);

} // namespace recording
