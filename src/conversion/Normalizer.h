// Loudness normalisation of MP3 and FLAC files: ffmpeg measures each file (its peak, or its
// EBU R128 loudness and true peak), then writes a copy with the gain applied into the folder
// for normalised files. Titles that are not normalised go into "log.txt" there, one line each.
#pragma once

#include "conversion/ConvertRows.h"
#include "conversion/FileConverter.h"

#include <QString>
#include <QStringList>
#include <functional>

// True and the value when s holds "max_volume:" followed somewhere by " dB"; the text between
// them is read with "." as decimal separator whatever the locale. maxDb is 0 otherwise.
bool ExtractMaxVolumeDb(const QString& s, double& maxDb);
// "2.20dB", "-1.00dB": fixed point with "." whatever the locale.
QString FormatDb(double valueDb, int digits);

// The integrated loudness (LUFS) and true peak (dBTP) from ffmpeg's ebur128 summary.
struct LoudnessReading {
    double integratedLufs = 0;
    double truePeakDb = 0;
};
bool ExtractLoudness(const QString& s, LoudnessReading& reading);

struct NormalizeSettings {
    enum Mode { Peak, R128 };
    Mode mode = Peak;
    double targetPeakDb = -1.0;
    double targetLufs = -16.0;
    double truePeakLimitDb = -1.0;
    int outputRate = 48000; // MP3 results are written at the player's output rate
    QString ffmpeg;         // the program to run

    // Mode and loudness target from the settings file; ffmpeg is prgffmpeg.
    static NormalizeSettings read(int outputRate);
};

// The ffmpeg arguments of each step (program not included).
QStringList measureArguments(const QString& source, NormalizeSettings::Mode mode);
// The MP3 or FLAC argument list by the destination's extension.
QStringList gainArguments(const QString& source, double gainDb, const QString& destination,
                          int outputRate);

// True for the two types normalisation works on.
bool isNormalizable(const QString& fileName);

struct NormalizeOutcome {
    enum Reason {
        Done,
        MeasureNotStarted, // ffmpeg did not run or failed while measuring
        LevelNotFound,     // its text held no peak / loudness
        NoCorrection,      // already at the target
        ConvertFailed,     // ffmpeg failed while writing
        NoOutput,          // ffmpeg ended well but wrote nothing
        SourceIsTarget,    // the source lies in the output folder under the same name
        NotNormalizable,   // not MP3 or FLAC: neither processed nor unticked
    };
    int row = -1;
    QString source;
    QString target; // set when a file was written
    Reason reason = Done;
    double gainDb = 0;
    TagCarryOver tags;
    bool ok() const { return reason == Done; }
};

// The log text of a reason ("  (keine Korrektur nötig)"), in the current language; empty
// for Done and NotNormalizable.
QString normalizeReasonText(NormalizeOutcome::Reason reason, NormalizeSettings::Mode mode);

// Measures and writes one file; safe to run on a worker thread (no tags, no settings).
NormalizeOutcome normalizeFile(const QString& source, const QString& outputFolder,
                               const NormalizeSettings& settings);

class Normalizer {
public:
    struct Ui {
        std::function<void(bool running)> runningChanged;
        std::function<void(int row)> titleStarted; // scroll the row into view
        std::function<void(const NormalizeOutcome&)> titleDone;
        // The end: the final message (names the output folder and the log).
        std::function<void(const QString& message)> finished;
        // The log could not be written.
        std::function<void(const QString& error)> inform;
    };
    Ui ui;
    NormalizeSettings settings;
    QString outputFolder; // ClearedSoundDir unless set
    int jobs = 1;
    std::function<TagCarryOver(const QString& inputfile, const QString& outputfile)> tagTransfer =
        carryTagsOver;

    // Normalises the ticked MP3 and FLAC rows. False when it did not start (already running).
    bool normalize_audiofileClick(ConvertRows& rows);

    void requestCancel() { convert_abbrechen_ = true; }
    bool running() const { return running_; }
    bool cancelRequested() const { return convert_abbrechen_; }
    // The log lines of the last run.
    const QStringList& log() const { return log_; }
    QString finalMessage() const;

private:
    bool running_ = false;
    bool convert_abbrechen_ = false;
    QStringList log_;
};
