// What one conversion runs: the settings it reads, the ffmpeg arguments per target format
// and the name of the converted file.
#pragma once

#include <QString>
#include <QStringList>

// The encoder settings a conversion reads from the settings file at each title.
struct ConvertSettings {
    QString sampRate = QStringLiteral("48000");
    int vbrMp3 = 0; // 1 = MP3 quality mode
    QString mp3Bitrate = QStringLiteral("192");
    int vbrOgg = 0; // 1 = Ogg quality mode
    int oggQualityIndex = 10;
    QString oggBitrate = QStringLiteral("128");

    // Reads the keys of section "settings"; outputRate (the current output rate) is the
    // sample rate when none was saved.
    static ConvertSettings read(const QString& outputRate);
};

// The five target extensions, lower case with their dot.
const QStringList& convertTargets();
// ".mp3", "mp3" or "MP3" -> ".mp3"; empty when it is not a target format.
QString normaliseTarget(const QString& format);

// The options that go before an input file: ffmpeg reads it only from the local file and only
// with the demuxers our decoder allows, so a playlist or concat text under an audio name
// cannot make it open other files or the network.
QStringList ffmpegInputOptions();

// The ffmpeg arguments (program not included) converting source into destination.
// Empty when target is not one of the five formats.
QStringList ffmpegArguments(const QString& target, const QString& source,
                            const QString& destination, const ConvertSettings& s);

// The extension of a file name with its dot, as written; empty when there is none.
QString fileExtension(const QString& fileName);
// The source name with every occurrence of its own extension replaced by target:
// "Live.Wav" -> "Live.wav", "a.mp3.mp3" -> "a.ogg.ogg".
QString convertTargetName(const QString& fileName, const QString& target);

// True when the extension (any case) is one of the playable types.
bool isConvertibleSource(const QString& fileName);

// Converting to the same type, or anything but WAV to FLAC, asks first.
bool needsConfirmation(const QString& sourceExtLower, const QString& target);
// "Soll wirklich mp3 in flac konvertiert werden?" in the current language.
QString confirmationQuestion(const QString& sourceExtLower, const QString& target);
// The question offering to switch to the converted file.
QString switchQuestion(const QString& destination);
