// One cut operation from start to end: the ffmpeg runs one after another, progress and
// cancel, the temporary folder, tag transfer, and results that appear under their names only
// when complete. Blocking and free of window code, so it runs on a worker thread while the
// window shows the progress, or straight from the command-line tool.
#pragma once

#include "audio/bass.h"
#include "cutmodule/CutOperations.h"

#include <QString>
#include <QStringList>
#include <atomic>

// One stored cut in seconds, with its number.
struct NumberedRange {
    int nr = 0;
    TAudioRange range;
};

struct CutRequest {
    CutOperation op = CutOperation::Remove;
    QString source;            // full path
    QList<NumberedRange> cuts; // in cut-number order
    double totalSeconds = 0;   // the title's length
    QString outputDir;         // with its trailing separator
    QString ffmpeg;            // the program
    bool streamCopy = false;   // MP3 without re-encoding
};

struct CutOutput {
    int cutNr = 0; // the cut of a single-file export; 0 for remove and merge
    QString target;
    bool ok = false;
    bool tagsWritten = false;
    QString error; // why it failed, in the current language
};

struct CutResult {
    bool ok = false;       // every output was written
    bool canceled = false; // stopped by cancel(); nothing of the running step was kept
    QList<CutOutput> outputs;
    QString message; // the final message for the user
};

class CutJob {
public:
    explicit CutJob(CutRequest request) : r_(std::move(request)) {}

    CutResult run();
    // Stops the running ffmpeg; thread-safe. The job then removes what it began.
    void cancel() { cancel_ = true; }
    // 0..1000, thread-safe.
    int progress() const { return progress_.load(); }

    // The notice shown while it works ("Schnitte werden entfernt...").
    static QString notice(CutOperation op);
    // The name of the temporary folder below the output folder.
    static QString tempFolder(const QString& outputDir);

private:
    // One file per cut.
    CutResult SchnitteAlsSingleDatei();
    // CutOrMerge: true removes the cuts from the title, false joins them.
    CutResult DoCutworkWithFileList(bool CutOrMerge);
    // Runs ffmpeg for one step whose output covers `seconds` and is named `what` in messages;
    // false with error set (left empty when canceled).
    bool step(const QStringList& args, double seconds, const QString& what, QString* error);
    // Writes the hidden file's tags and gives it the target's name.
    bool finish(const QString& hidden, CutOutput& out);

    CutRequest r_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> progress_{0};
    double doneSeconds_ = 0;
    double allSeconds_ = 1;
};

class CutStore;

// The output folder: the settings' record folder, read at each use, with a trailing separator.
QString cutOutputFolder();
// Whether MP3 cuts are made by stream copy (remembered in the settings).
bool cutStreamCopySetting();
void setCutStreamCopySetting(bool on);

// The request for the title's stored cuts, their byte positions turned into seconds on the
// editor's stream (which also gives the length). The single-file export takes the cuts with
// numbers above 0.
CutRequest cutRequest(CutOperation op, CutStore& store, const QString& path, HSTREAM stream,
                      const QString& outputDir, bool streamCopy);
