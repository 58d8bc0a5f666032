#include "recording/EncoderCommand.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"

#include <QFileInfo>
#include <QLocale>

namespace recording {

using namespace SettingsKeys;

EncoderOptions readEncoderOptions() {
    EncoderOptions o;
    const int e = iniInt(kSettings, kEncoderIndex, 0);
    o.encoder = e >= 0 && e <= 3 ? Encoder(e) : Encoder::Mp3;
    o.stereoMode = iniInt(kSettings, kStereoModeIndex, 0);
    o.mp3Vbr = iniInt(kSettings, kVbrMp3Enabled, 1) == 1;
    o.mp3Quality = iniInt(kSettings, kMp3QualityIndex, 0);
    o.mp3Bitrate = iniInt(kSettings, kMp3Bitrate, 128);
    o.oggVbr = iniInt(kSettings, kVbrOggEnabled, 0) == 1;
    o.oggQualityIndex = iniInt(kSettings, kOggQualityIndex, 11);
    o.oggBitrate = iniString(kSettings, kOggBitrate, QStringLiteral("400"));
    return o;
}

QString encoderExtension(Encoder e) {
    static const char* const ext[] = {".mp3", ".ogg", ".wav", ".flac"};
    return QLatin1String(ext[int(e)]);
}

QString encoderName(Encoder e) {
    static const char* const names[] = {"MP3", "OGG", "PCM-WAV", "Flac"};
    return QLatin1String(names[int(e)]);
}

QString encoderProgram(Encoder e) {
    switch (e) {
    case Encoder::Mp3:
        return AppPath + QStringLiteral("bin/lame");
    case Encoder::Ogg:
        return AppPath + QStringLiteral("bin/oggenc2");
    case Encoder::Flac:
        return AppPath + QStringLiteral("bin/flac");
    case Encoder::Wav:
        break;
    }
    return {};
}

bool encoderPresent(Encoder e) {
    const QString program = encoderProgram(e);
    return program.isEmpty() || QFileInfo(program).isExecutable();
}

QStringList encoderArguments(const EncoderOptions& o, int rate, const QString& file) {
    const bool mono = o.stereoMode == Mono;
    QStringList a;
    switch (o.encoder) {
    case Encoder::Mp3: {
        a << QStringLiteral("-m");
        static const char* const letters[] = {"m", "s", "j", "d"};
        if (o.stereoMode >= 0 && o.stereoMode <= 3)
            a << QLatin1String(letters[o.stereoMode]);
        if (o.mp3Vbr)
            a << QStringLiteral("-v") << QStringLiteral("--vbr-new") << QStringLiteral("-V")
              << QString::number(o.mp3Quality);
        else
            a << QStringLiteral("--cbr") << QStringLiteral("-b") << QString::number(o.mp3Bitrate);
        a << QStringLiteral("-") << file;
        break;
    }
    case Encoder::Ogg:
        if (mono)
            a << QStringLiteral("--downmix");
        else // "-C" declares raw samples, which carry no rate of their own
            a << QStringLiteral("-C") << QStringLiteral("2") << QStringLiteral("-R")
              << QString::number(rate);
        if (o.oggVbr)
            a << QStringLiteral("--resample") << QString::number(rate) << QStringLiteral("-q")
              << QString::number(o.oggQualityIndex - 1);
        else
            a << QStringLiteral("--managed") << QStringLiteral("-b") << o.oggBitrate.trimmed();
        a << QStringLiteral("-o") << file << QStringLiteral("-");
        break;
    case Encoder::Flac:
        a << QStringLiteral("--force-raw-format") << QStringLiteral("--endian=little")
          << QStringLiteral("--channels=") + QLatin1String(mono ? "1" : "2")
          << QStringLiteral("--sign=signed") << QStringLiteral("--sample-rate=%1").arg(rate)
          << QStringLiteral("--bps=16") << QStringLiteral("-8") << QStringLiteral("-V")
          << QStringLiteral("-A") << QStringLiteral("tukey(0,5)") << QStringLiteral("-o") << file
          << QStringLiteral("-");
        break;
    case Encoder::Wav:
        break;
    }
    return a;
}

int encodedChannels(const EncoderOptions& o, int captureChannels) {
    // oggenc's "--downmix" declares a stereo input that it mixes down itself; its other
    // lines and the FLAC line declare two raw channels.
    if (o.encoder == Encoder::Ogg)
        return 2;
    if (o.stereoMode == Mono)
        return 1;
    return o.encoder == Encoder::Flac ? 2 : captureChannels;
}

int fileChannels(const EncoderOptions& o, int captureChannels) {
    return o.stereoMode == Mono ? 1 : encodedChannels(o, captureChannels);
}

bool encoderWantsHeader(const EncoderOptions& o) {
    switch (o.encoder) {
    case Encoder::Flac:
        return false;
    case Encoder::Ogg:
        return o.stereoMode == Mono; // "-C" makes oggenc read raw samples
    default:
        return true;
    }
}

QString recordingFolder(const QString& configured) {
    QString folder = configured.trimmed();
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString recordingFileName(const QDateTime& at, Encoder e) {
    QString stamp = QLocale::system().toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    at.time().toString(QStringLiteral("HH:mm:ss"));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    return stamp + QStringLiteral(" record") + encoderExtension(e);
}

double meterStep(double shown, double level) {
    shown = shown > 0.1 ? shown - 0.1 : 0.0;
    return level > shown ? level : shown;
}

} // namespace recording
