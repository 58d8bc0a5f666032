/*
 * Turns the stored encoder settings into what a recording needs: which external encoder to run,
 * its argument list, the file extension, channel counts and file name. readEncoderOptions reads
 * the settings; encoderArguments then builds the command line for lame, oggenc2 or flac, each
 * reading the samples from standard input ("-") and writing to the given file. For a managed
 * Vorbis bitrate the requested value is clamped to a measured range per rate so that oggenc
 * starts. WAV has no program and no arguments.
 */
#include "recording/EncoderCommand.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <iterator>

namespace recording {

using namespace SettingsKeys;

EncoderOptions readEncoderOptions() {
    EncoderOptions o;
    const int e = iniInt(kSettings, kEncoderIndex, 0);
    // A stored index outside 0..3 falls back to MP3 instead of becoming an enum value with no
    // name.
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
    // WAV has no program and so counts as present; the others need an executable file under the
    // application's bin folder.
    return program.isEmpty() || QFileInfo(program).isExecutable();
}

QStringList encoderArguments(const EncoderOptions& o, int rate, const QString& file) {
    const bool mono = o.stereoMode == Mono;
    QStringList a;
    switch (o.encoder) {
    case Encoder::Mp3: {
        a << QStringLiteral("-m");
        static const char* const letters[] = {"m", "s", "j", "d"};
        // Stereo mode indexes 0..3 pick lame's mode letter after -m.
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
        if (o.oggVbr) {
            a << QStringLiteral("--resample") << QString::number(rate) << QStringLiteral("-q")
              << QString::number(qBound(-1, o.oggQualityIndex - 1, 10));
        } else {
            // Managed bitrates exist only up to 48 kHz and within a range per rate and
            // channel count; outside it oggenc refuses to start.
            const int encodedRate = oggManagedRate(rate);
            if (encodedRate != rate)
                a << QStringLiteral("--resample") << QString::number(encodedRate);
            a << QStringLiteral("--managed") << QStringLiteral("-b")
              << QString::number(oggManagedBitrate(o, rate));
        }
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

int oggManagedRate(int rate) {
    if (rate <= 48000)
        return rate;
    // Above 48 kHz a multiple of 44100 maps to 44100 and anything else to 48000: 88200 gives
    // 44100, 96000 gives 48000.
    return rate % 44100 == 0 ? 44100 : 48000;
}

VorbisBitrates vorbisManagedBitrates(int rate, int channels) {
    // What oggenc 1.4 with libvorbis 1.3 accepts, found by trying every bitrate at each rate.
    struct Row {
        int rate;
        VorbisBitrates mono, stereo;
    };
    static const Row rows[] = {
        {8000, {8, 42}, {12, 84}},     {11025, {12, 50}, {16, 100}},  {16000, {16, 100}, {24, 200}},
        {22050, {16, 90}, {30, 180}},  {32000, {30, 190}, {36, 380}}, {44100, {32, 240}, {45, 500}},
        {48000, {32, 240}, {45, 500}},
    };
    auto pick = [channels](const Row& r) { return channels == 1 ? r.mono : r.stereo; };
    rate = oggManagedRate(rate);
    // Rates at or below 8000 take the 8000 row; rates above 48000 were already mapped down, so the
    // final return is only a fallback.
    if (rate <= rows[0].rate)
        return pick(rows[0]);
    for (size_t i = 1; i < std::size(rows); ++i) {
        if (rate == rows[i].rate)
            return pick(rows[i]);
        if (rate < rows[i].rate) {
            // Between two measured rates only what both accept is sure to work.
            const VorbisBitrates a = pick(rows[i - 1]), b = pick(rows[i]);
            // For example 24000 Hz stereo lies between 22050 {30, 180} and 32000 {36, 380}, giving
            // {36, 180}.
            return {std::max(a.lowest, b.lowest), std::min(a.highest, b.highest)};
        }
    }
    return pick(rows[std::size(rows) - 1]);
}

int oggManagedBitrate(const EncoderOptions& o, int rate) {
    bool ok = false;
    // A bitrate that is not an integer becomes 400, which is then clamped: at 44100 Hz it stays
    // 400 in stereo and drops to 240 in mono.
    int wanted = o.oggBitrate.trimmed().toInt(&ok);
    if (!ok)
        wanted = 400;
    const VorbisBitrates r = vorbisManagedBitrates(rate, o.stereoMode == Mono ? 1 : 2);
    return qBound(r.lowest, wanted, r.highest);
}

int encodedChannels(const EncoderOptions& o, int captureChannels) {
    // oggenc's "--downmix" declares a stereo input that it mixes down itself; its other
    // lines and the FLAC line declare two raw channels.
    if (o.encoder == Encoder::Ogg)
        return 2;
    if (o.stereoMode == Mono)
        return 1;
    // lame and the FLAC line take two channels; only WAV keeps a surround capture as it is.
    return o.encoder == Encoder::Wav ? captureChannels : 2;
}

int fileChannels(const EncoderOptions& o, int captureChannels) {
    // Mono always means one channel in the file, even for Ogg, where encodedChannels feeds two
    // that oggenc mixes down.
    return o.stereoMode == Mono ? 1 : encodedChannels(o, captureChannels);
}

bool encoderWantsHeader(const EncoderOptions& o) {
    switch (o.encoder) {
    case Encoder::Flac:
        // The flac line declares the raw format itself, so it is fed bare samples without a
        // header.
        return false;
    case Encoder::Ogg:
        return o.stereoMode == Mono; // "-C" makes oggenc read raw samples
    default:
        return true;
    }
}

QString recordingFolder(const QString& configured) {
    QString folder = configured.trimmed();
    // A lone "/" is kept, so the root folder is not trimmed to an empty path.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString recordingFileName(const QDateTime& at, Encoder e) {
    QString stamp = QLocale::system().toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    at.time().toString(QStringLiteral("HH:mm:ss"));
    // Colons and slashes become '-' so the stamp stays a single file name; a short locale date
    // with slashes would otherwise point into subfolders.
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    return stamp + QStringLiteral(" record") + encoderExtension(e);
}

double meterStep(double shown, double level) {
    // The meter falls by 0.1 per call and jumps straight up to a higher level: shown 0.5 with
    // level 0.2 gives 0.4, with level 0.7 gives 0.7.
    shown = shown > 0.1 ? shown - 0.1 : 0.0;
    return level > shown ? level : shown;
}

} // namespace recording
