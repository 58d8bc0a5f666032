// The batch settings that conversion and normalisation read and the settings dialog writes:
// how many titles run at once, the normalisation mode and its loudness target. Each has one
// reader, so the dialog shows exactly what the next batch will use.
#pragma once

#include <QString>

namespace batchsettings {

// Titles at once. A hand-edited file can hold any number; more than this many ffmpeg
// processes at once only fight over the disk and the cores.
inline constexpr int kMinJobs = 1;
inline constexpr int kMaxJobs = 64;

// The loudness targets the normaliser accepts, in LUFS.
inline constexpr double kMinLufs = -70.0;
inline constexpr double kMaxLufs = 0.0;
inline constexpr double kDefaultLufs = -16.0;

enum class NormalizeMode { Peak = 0, R128 = 1 };

// The number of cores, within kMinJobs..kMaxJobs: the value when nothing is stored.
int defaultParallelJobs();

// "parallelJobs" within kMinJobs..kMaxJobs; the default when missing or unreadable.
int readParallelJobs();
bool writeParallelJobs(int jobs, QString* error = nullptr);

// "normalizeMode": 1 is R128, anything else the peak mode.
NormalizeMode readNormalizeMode();
bool writeNormalizeMode(NormalizeMode mode, QString* error = nullptr);

// "loudnessTarget" in LUFS; the default when missing, unreadable or out of range.
double readLoudnessTarget();
bool writeLoudnessTarget(double lufs, QString* error = nullptr);

} // namespace batchsettings
