/*
 * Reads and writes the batch settings in the settings file's settings section. Each reader falls
 * back to a default and clamps hand-edited values, and each writer clamps before storing.
 */
#include "base/BatchSettings.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"

#include <QThread>
#include <algorithm>
#include <cmath>

using namespace SettingsKeys;

namespace batchsettings {

int defaultParallelJobs() {
    return std::clamp(QThread::idealThreadCount(), kMinJobs, kMaxJobs);
}

int readParallelJobs() {
    // A stored 200 comes back as 64 and a stored 0 as 1. A missing key gives the core count,
    // itself clamped.
    return std::clamp(iniInt(kSettings, kParallelJobs, defaultParallelJobs()), kMinJobs, kMaxJobs);
}

bool writeParallelJobs(int jobs, QString* error) {
    return writeIniValue(iniPath, kSettings, kParallelJobs,
                         QString::number(std::clamp(jobs, kMinJobs, kMaxJobs)), error);
}

NormalizeMode readNormalizeMode() {
    // A missing key reads as 0, so the peak mode is the default, as is any stored value other than
    // 1.
    return iniInt(kSettings, kNormalizeMode, 0) == 1 ? NormalizeMode::R128 : NormalizeMode::Peak;
}

bool writeNormalizeMode(NormalizeMode mode, QString* error) {
    return writeIniValue(iniPath, kSettings, kNormalizeMode, QString::number(int(mode)), error);
}

double readLoudnessTarget() {
    bool ok = false;
    // QString::toDouble reads "." whatever the locale, as the value is written.
    const double lufs = iniString(kSettings, kLoudnessTarget, QString()).trimmed().toDouble(&ok);
    return ok && std::isfinite(lufs) && lufs >= kMinLufs && lufs <= kMaxLufs ? lufs : kDefaultLufs;
}

bool writeLoudnessTarget(double lufs, QString* error) {
    if (!std::isfinite(lufs))
        lufs = kDefaultLufs;
    // One decimal, the dialog's step; "-16" rather than "-16.0".
    const double v = std::round(std::clamp(lufs, kMinLufs, kMaxLufs) * 10) / 10;
    // Four significant digits are enough for any one-decimal value from -70 to 0: -23.5 prints
    // "-23.5" and -16 prints "-16".
    return writeIniValue(iniPath, kSettings, kLoudnessTarget, QString::number(v, 'g', 4), error);
}

} // namespace batchsettings
