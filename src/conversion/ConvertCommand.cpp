/*
 * Turns a target format and a source file into what one ffmpeg conversion needs.
 * ConvertSettings::read collects the encoder settings, and normaliseTarget limits targets to the
 * list from convertTargets. ffmpegArguments builds the command line in three parts: the input
 * options, the encoder options for the target format and then the destination. fileExtension,
 * convertTargetName and isConvertibleSource work out names and eligibility from file names alone.
 * The question helpers build the texts a caller shows before and after a conversion.
 */
#include "conversion/ConvertCommand.h"

#include "audio/AllowedInput.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"

#include <QFileInfo>

// Each field falls back to its default when the key is absent, so a settings file with no keys
// gives a complete ConvertSettings.
ConvertSettings ConvertSettings::read(const QString& outputRate) {
    ConvertSettings s;
    // Trimmed so that a saved " 44100 " reaches ffmpeg as "44100".
    s.sampRate =
        iniString(SettingsKeys::kSettings, SettingsKeys::kSampleRate, outputRate).trimmed();
    // An empty saved rate would make every title fail; it means "not chosen".
    if (s.sampRate.isEmpty())
        s.sampRate = outputRate;
    // ffmpegArguments compares this flag with 1 only, so 0 or any other stored value selects the
    // bitrate branch.
    s.vbrMp3 = iniInt(SettingsKeys::kSettings, SettingsKeys::kVbrMp3Enabled, 0);
    s.mp3Bitrate =
        iniString(SettingsKeys::kSettings, SettingsKeys::kMp3Bitrate, QStringLiteral("192"));
    s.vbrOgg = iniInt(SettingsKeys::kSettings, SettingsKeys::kVbrOggEnabled, 0);
    // ffmpegArguments passes this index minus one as the Vorbis quality, so the default 10 becomes
    // "-q:a 9".
    s.oggQualityIndex = iniInt(SettingsKeys::kSettings, SettingsKeys::kOggQualityIndex, 10);
    s.oggBitrate =
        iniString(SettingsKeys::kSettings, SettingsKeys::kOggBitrate, QStringLiteral("128"));
    return s;
}

// The function-local static is built once on the first call, so the returned reference stays valid
// for the whole program.
const QStringList& convertTargets() {
    static const QStringList t = {QStringLiteral(".wav"), QStringLiteral(".flac"),
                                  QStringLiteral(".ogg"), QStringLiteral(".mp3"),
                                  QStringLiteral(".wma")};
    return t;
}

// Example: " MP3 " becomes "mp3", then ".mp3", which is in the list and is returned. "aac" becomes
// ".aac", which is not in the list, so the result is empty.
QString normaliseTarget(const QString& format) {
    QString t = format.trimmed().toLower();
    if (!t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('.'));
    return convertTargets().contains(t) ? t : QString();
}

namespace {

// Ogg keeps its tags on the audio stream, where ffmpeg's default mapping (the container's
// tags) does not look.
QString metadataMapping(const QString& source) {
    // Lowercased so that ".OGG" and ".Opus" also pick the stream mapping. "0:s:a:0" names the
    // first audio stream of input 0.
    const QString ext = fileExtension(source).toLower();
    return ext == QLatin1String(".ogg") || ext == QLatin1String(".opus") ? QStringLiteral("0:s:a:0")
                                                                         : QStringLiteral("0");
}

} // namespace

// These options must come before "-i", because ffmpeg applies input options to the next input
// file.
QStringList ffmpegInputOptions() {
    return {QStringLiteral("-protocol_whitelist"), QStringLiteral("file"),
            QStringLiteral("-format_whitelist"), QString::fromLatin1(audio::kAllowedDemuxers)};
}

QStringList ffmpegArguments(const QString& target, const QString& source,
                            const QString& destination, const ConvertSettings& s) {
    // Only the format choice is lowercased; source and destination pass through exactly as given.
    const QString t = target.toLower();
    const QString meta = metadataMapping(source);
    // "-y" lets ffmpeg overwrite the destination without asking, which it could not do from a
    // batch.
    QStringList a = QStringList{QStringLiteral("-y")} + ffmpegInputOptions() +
                    QStringList{QStringLiteral("-i"), source};
    // Example: vbrMp3 0 and mp3Bitrate "192" add "-b:a 192k"; vbrMp3 1 adds "-q:a 0" and ignores
    // the bitrate.
    if (t == QLatin1String(".mp3")) {
        a << QStringLiteral("-ar") << s.sampRate << QStringLiteral("-codec:a")
          << QStringLiteral("libmp3lame");
        if (s.vbrMp3 == 1)
            a << QStringLiteral("-q:a") << QStringLiteral("0");
        else
            a << QStringLiteral("-b:a") << s.mp3Bitrate + QLatin1Char('k');
        // No ID3v1 tag: ffmpeg fills one with UTF-8 bytes, which every reader of that
        // Latin-1 format shows garbled; the ID3v2 tag carries the fields.
        a << QStringLiteral("-map_metadata") << meta << QStringLiteral("-id3v2_version")
          << QStringLiteral("3");
    } else if (t == QLatin1String(".ogg")) {
        // "-vn" drops video streams such as embedded cover images, so the Ogg output holds audio
        // only.
        a << QStringLiteral("-vn") << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
        if (s.vbrOgg == 1)
            a << QStringLiteral("-q:a") << QString::number(s.oggQualityIndex - 1);
        else
            a << QStringLiteral("-b:a") << s.oggBitrate + QLatin1Char('k');
        a << QStringLiteral("-ar") << s.sampRate << QStringLiteral("-map_metadata") << meta;
    } else if (t == QLatin1String(".flac")) {
        // FLAC gets no "-ar", so the source's sample rate is kept.
        a << QStringLiteral("-c:a") << QStringLiteral("flac") << QStringLiteral("-map_metadata")
          << meta;
    } else if (t == QLatin1String(".wav")) {
        // WAV is always written as 16-bit little-endian PCM, resampled to the settings' rate.
        a << QStringLiteral("-acodec") << QStringLiteral("pcm_s16le") << QStringLiteral("-ar")
          << s.sampRate << QStringLiteral("-map_metadata") << meta;
    } else if (t == QLatin1String(".wma")) {
        // A cover would become a video stream; the tag transfer stores it as a picture.
        a << QStringLiteral("-vn") << QStringLiteral("-c:a") << QStringLiteral("wmav2")
          << QStringLiteral("-b:a") << QStringLiteral("256k") << QStringLiteral("-ar") << s.sampRate
          << QStringLiteral("-map_metadata") << meta;
    } else {
        // An unknown target returns an empty list rather than arguments without an encoder; the
        // header names empty as the sign of a non-target.
        return {};
    }
    // The destination goes last because ffmpeg treats the final bare name as the output file.
    a << destination;
    return a;
}

QString fileExtension(const QString& fileName) {
    // A slash after the last dot means the dot belongs to a folder name. So "my.dir/track" gives
    // empty, "a.b/c.mp3" gives ".mp3", and "track" gives empty.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return QString();
    // The result keeps the dot and the original case, for example ".Wav".
    return fileName.mid(dot);
}

QString convertTargetName(const QString& fileName, const QString& target) {
    const QString ext = fileExtension(fileName);
    // With no extension the target is simply appended: "track" and ".wav" give "track.wav".
    if (ext.isEmpty())
        return fileName + target;
    QString name = fileName;
    // The replacement is case-sensitive with the extension as written, so each occurrence with
    // that exact spelling changes, including one inside the base name.
    name.replace(ext, target, Qt::CaseSensitive);
    return name;
}

bool isConvertibleSource(const QString& fileName) {
    const QString ext = fileExtension(fileName);
    // The extension is looked up in dattyp() ignoring case, so "x.FLAC" counts when ".flac" is
    // listed.
    return !ext.isEmpty() && dattyp().contains(ext, Qt::CaseInsensitive);
}

bool needsConfirmation(const QString& sourceExtLower, const QString& target) {
    // Both arguments are expected in lower case. (".mp3", ".flac") asks, (".wav", ".flac") does
    // not, and (".ogg", ".ogg") asks.
    return (sourceExtLower != QLatin1String(".wav") && target == QLatin1String(".flac")) ||
           sourceExtLower == target;
}

QString confirmationQuestion(const QString& sourceExtLower, const QString& target) {
    // mid(1) drops the dots, so ".mp3" and ".flac" are filled in as "mp3" and "flac".
    return tx(Tx::ConfirmConversion).arg(sourceExtLower.mid(1), target.mid(1));
}

QString switchQuestion(const QString& destination) {
    const QFileInfo fi(destination);
    // The question gets the bare file name and its folder with a trailing slash as two separate
    // arguments.
    return txLines(Tx::SwitchToTarget).arg(fi.fileName(), withTrailingSlash(fi.path()));
}
