// The batch that converts the ticked rows one after another with ffmpeg. It runs on the
// thread of its caller; while ffmpeg works the event loop keeps running, so the Stop command
// (requestCancel) takes effect after the current title.
#pragma once

#include "conversion/ConvertRows.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What the tag transfer after a conversion did.
struct TagCarryOver {
    enum Result {
        Written,    // the target carries the source's tags
        NotCarried, // this pair of file types carries no tags; not a fault
        Failed,     // the source could not be read or the target not written
    };
    Result result = NotCarried;
    QString message; // why nothing was written, in the current language
};

// The transfer the program and the command-line tool run after each converted title.
TagCarryOver carryTagsOver(const QString& inputFile, const QString& outputFile);

struct ConvertOutcome {
    enum Status {
        Converted, // the target exists and ffmpeg ended with exit code 0
        Failed,    // nothing was written under the target's name; message says why
        Skipped,   // not a playable type
        Declined,  // the confirmation was answered with No
    };
    int row = -1;
    QString source;
    QString target; // empty when no target was attempted
    Status status = Failed;
    QString message;
    TagCarryOver tags; // set for converted titles
};

class FileConverter {
public:
    // What the batch shows and asks. Any callback left empty does nothing; an empty
    // question counts as No.
    struct Ui {
        std::function<bool(const QString& question)> confirm;
        std::function<bool(const QString& question)> askSwitch;
        std::function<void(const QString& file)> switchToFile;
        std::function<void(const QString& text)> inform;
        // The progress box: "konvertiere" from "nach" to.
        std::function<void(const QString& from, const QString& to)> showProgress;
        std::function<void()> closeProgress;
        // True at the start of a run (controls and playlist disabled, busy cursor), false
        // at its end.
        std::function<void(bool running)> runningChanged;
        // The end of a run: the first ticked row to select and the text for the title display.
        std::function<void(int firstRow, const QString& text)> finished;
        std::function<void(const ConvertOutcome&)> titleDone;
    };

    Ui ui;
    // Copies tags and cover from the source to the converted file. A failure is shown
    // through ui.inform after the title is reported.
    std::function<TagCarryOver(const QString& inputfile, const QString& outputfile)> tagTransfer =
        carryTagsOver;
    // The sample rate used when none is saved: the output rate of the player.
    QString outputRate = QStringLiteral("48000");
    // Titles converted at once; 1 converts one after another on the caller's thread.
    int jobs = 1;

    // Converts every ticked row into ConvertDirectory; output_ext is one of the five target
    // extensions. False when the run did not start (no rows, no ffmpeg folder, nothing ticked).
    bool f_convert(const QString& output_ext, ConvertRows& rows);

    // The Stop command: the run ends after the current title.
    void requestCancel() { convert_abbrechen_ = true; }
    bool converting() const { return converting_; }
    bool cancelRequested() const { return convert_abbrechen_; }

private:
    // The run with more than one job: ffmpeg runs on worker threads, questions, tags and
    // results stay on the caller's thread in playlist order.
    void convertInParallel(const QString& target, ConvertRows& rows, int firstRow);
    // Asks about a row whose conversion needs the user's word; when declined the row is
    // unticked and its report returned.
    std::optional<ConvertOutcome> declined(ConvertRows& rows, int row, const QString& target);
    // Reports a converted or failed title (unticking the first); true when it was converted.
    bool reportTitle(const ConvertOutcome& out, ConvertRows& rows);
    ConvertOutcome convertOne(int row, const QString& folder, const QString& name,
                              const QString& target);
    QString freeTargetPath(const QString& folder, const QString& name, const QString& target) const;
    void setRunning(bool on);

    bool converting_ = false;
    bool convert_abbrechen_ = false;
    // Targets written by this run, so a second source of the same name does not replace one.
    QSet<QString> written_;
    int partCounter_ = 0;
};
