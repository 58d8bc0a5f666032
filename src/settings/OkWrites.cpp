/*
 * Turns the settings dialog's OK values into an ordered list of key writes and performs them.
 * okWrites always starts with the two folder keys; the recording keys follow only when recording
 * choices are present. writeOkValues sets the run's MusicDirectory before any write.
 */
#include "settings/OkWrites.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"

using namespace SettingsKeys;

namespace settings {

int oggCbrNumber(const QString& entry) {
    bool ok = false;
    const int n = entry.trimmed().toInt(&ok);
    // Surrounding spaces are trimmed, so " 128 " gives 128, while "" or any text that is not a
    // number gives 400.
    return ok ? n : 400;
}

QList<KeyWrite> okWrites(const OkValues& v) {
    QList<KeyWrite> w = {{kDirectories, kMusicPath, v.musicDirectory},
                         {kDirectories, QStringLiteral("RecordDirectory"), v.recordDirectory}};
    if (!v.recording)
        return w;
    const recording::RecordingChoices& r = *v.recording;
    const auto n = [](int i) { return QString::number(i); };
    // Switches are stored as "1" or "0".
    const auto b = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    w += QList<KeyWrite>{
        {kSettings, kEncoderIndex, n(r.encoderIndex)},
        {kSettings, kSampleRateIndex, n(r.sampleRateIndex)},
        {kSettings, kSampleRate, r.sampleRateText},
        {kSettings, kVbrMp3Enabled, b(r.mp3Vbr)},
        {kSettings, kMp3BitrateIndex, n(r.mp3BitrateIndex)},
        {kSettings, kMp3Bitrate, r.mp3BitrateText},
        {kSettings, kMp3QualityIndex, n(r.mp3QualityIndex)},
        {kSettings, kVbrOggEnabled, b(r.oggVbr)},
        {kSettings, kOggBitrateIndex, n(r.oggBitrateIndex)},
        {kSettings, kOggCbr, n(oggCbrNumber(r.oggBitrateText))},
        {kSettings, kOggBitrate, r.oggBitrateText},
        {kSettings, kOggQualityIndex, n(r.oggQualityIndex)},
        {kSettings, kStereoModeIndex, n(r.stereoModeIndex)},
        {kSettings, kRecordVolume, n(r.recordVolume)},
        {kSettings, kFlacCompression, n(r.flacCompression)},
    };
    // An empty source list (no sound server just now) keeps the stored choice for next time.
    if (r.inputDeviceIndex >= 0)
        w.append({kSettings, kInputDeviceIndex, n(r.inputDeviceIndex)});
    return w;
}

bool writeOkValues(const OkValues& v, QString* error) {
    // The run's music folder changes even if a later write fails.
    MusicDirectory = v.musicDirectory;
    // Writes go one at a time in list order; the first failure stops the loop and leaves the
    // earlier writes stored.
    for (const KeyWrite& w : okWrites(v))
        if (!writeIniValue(iniPath, w.section, w.key, w.value, error))
            return false;
    return true;
}

} // namespace settings
