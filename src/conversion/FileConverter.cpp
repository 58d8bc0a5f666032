/*
 * Runs a batch conversion over the ticked rows of a ConvertRows list and reports through the Ui
 * callbacks. f_convert checks its preconditions, then either walks the rows on the caller's thread
 * through declined, convertOne and reportTitle, or hands them to convertInParallel.
 * convertInParallel starts ffmpeg for each title through OrderedJobs and handles each finished
 * title in its callback. Every title is written under a hidden part name and takes the target's
 * name only when complete. written_ keeps the targets of the current run so that freeTargetPath
 * numbers clashes. converting_ and convert_abbrechen_ block a nested run and carry the Stop
 * request between calls.
 */
#include "conversion/FileConverter.h"

#include "base/Paths.h"
#include "base/ProcessRunner.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"
#include "conversion/ConvertCommand.h"
#include "conversion/ExternalTools.h"
#include "tags/TagTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

QString cannotWriteMessage(const QString& folder) {
    return tx(Tx::CannotWriteTo).arg(folder);
}

QString sourceMissingMessage(const QString& source) {
    return tx(Tx::CannotFind).arg(source);
}

QString sameFileMessage(const QString& source) {
    return tx(Tx::SameSourceAndTarget).arg(source);
}

QString failedMessage(const QString& source) {
    return tx(Tx::ConversionFailed).arg(source);
}

void processPendingEvents() {
    // Events are processed only when an application object exists, so the command-line tool and
    // the tests can run without one.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fb(b);
    // The existence test comes first because Qt's canonicalFilePath is empty for a missing file,
    // and two missing paths would otherwise compare equal.
    if (!fb.exists())
        return false;
    return QFileInfo(a).canonicalFilePath() == fb.canonicalFilePath();
}

// Replaces dest with the finished file in one step, so the name only ever holds either the
// old file or the complete new one.
bool replaceWith(const QString& finished, const QString& dest) {
    // On POSIX, rename replaces an existing destination in one step. It fails across file systems,
    // which is why the part file is placed in the destination's folder.
    return std::rename(QFile::encodeName(finished).constData(),
                       QFile::encodeName(dest).constData()) == 0;
}

} // namespace

// There are three outcomes. If tags were written, there is no message. If an error came back, the
// result is Failed with that error. Otherwise the result is NotCarried, naming both suffixes upper
// case, such as "WAV" and "WMA".
TagCarryOver carryTagsOver(const QString& inputFile, const QString& outputFile) {
    const TagTransferResult r = transferTags(inputFile, outputFile);
    if (r.written)
        return {TagCarryOver::Written, QString()};
    if (!r.error.isEmpty())
        return {TagCarryOver::Failed, tx(Tx::TagsNotCarriedOver).arg(outputFile, r.error)};
    return {TagCarryOver::NotCarried, tx(Tx::NoTagsBetweenTypes)
                                          .arg(QFileInfo(inputFile).suffix().toUpper(),
                                               QFileInfo(outputFile).suffix().toUpper())};
}

void FileConverter::setRunning(bool on) {
    if (ui.runningChanged)
        ui.runningChanged(on);
}

// Returns nullopt when no question is needed or the answer is yes. With no confirm callback, a
// needed question counts as No and the row is unticked.
std::optional<ConvertOutcome> FileConverter::declined(ConvertRows& rows, int row,
                                                      const QString& target) {
    const QString name = rows.name(row);
    // Example: "Live.MP3" gives ".mp3", so the target ".mp3" requires confirmation.
    const QString ext = fileExtension(name).toLower();
    if (!needsConfirmation(ext, target) ||
        (ui.confirm && ui.confirm(confirmationQuestion(ext, target))))
        return std::nullopt;
    rows.setChecked(row, false);
    return ConvertOutcome{
        row, rows.folder(row) + name, QString(), ConvertOutcome::Declined, QString(), {}};
}

bool FileConverter::f_convert(const QString& output_ext, ConvertRows& rows) {
    // Lowercased so that needsConfirmation, ffmpegArguments and the target names all see ".mp3"
    // even for ".MP3".
    const QString target = output_ext.toLower();
    // The event loop runs while ffmpeg works; a second start from there must not nest.
    if (converting_ || rows.count() == 0)
        return false;
    // This check runs before any state is set, so a missing folder leaves converting_ and the
    // running display untouched.
    if (!ffmpegFolderOK()) {
        if (ui.inform)
            ui.inform(ffmpegMissingMessage());
        return false;
    }
    // The first ticked row is where both loops begin, and it is passed to ui.finished as the row
    // to select.
    int firstRow = -1;
    for (int i = 0; i < rows.count() && firstRow < 0; ++i)
        if (rows.checked(i))
            firstRow = i;
    if (firstRow < 0) {
        setRunning(false);
        if (ui.inform)
            ui.inform(tx(Tx::NothingSelected));
        return false;
    }

    // The flags are set before the first callback that can spin the event loop. From that point a
    // second f_convert returns false, and an earlier Stop is forgotten.
    setRunning(true);
    converting_ = true;
    convert_abbrechen_ = false;
    // Cleared for each run, so name numbering only avoids clashes with files written in the
    // current run.
    written_.clear();

    // More than one job: ffmpeg runs on worker threads, see convertInParallel.
    if (jobs > 1)
        convertInParallel(target, rows, firstRow);
    // The "jobs <= 1" condition makes this loop do nothing after a parallel run, so both paths
    // reach the same ending below.
    for (int row = firstRow; jobs <= 1 && row < rows.count(); ++row) {
        if (!rows.checked(row))
            continue;
        if (const auto no = declined(rows, row, target)) {
            if (ui.titleDone)
                ui.titleDone(*no);
            continue;
        }
        const QString name = rows.name(row);
        const QString folder = rows.folder(row);

        bool keepTicked = false;
        // Only files of a playable type are converted; any other row is reported as Skipped and
        // then unticked below.
        if (isConvertibleSource(name)) {
            // A title that failed stays ticked, so the list shows what is left to do.
            keepTicked = !reportTitle(convertOne(row, folder, name, target), rows);
        } else if (ui.titleDone) {
            ui.titleDone({row, folder + name, QString(), ConvertOutcome::Skipped, QString(), {}});
        }

        // The break comes before unticking, so a skipped title stays ticked if Stop arrives during
        // it. A converted title was already unticked by reportTitle.
        if (convert_abbrechen_)
            break;
        if (!keepTicked)
            rows.setChecked(row, false);
    }

    // Processes queued events, such as a late Stop, before the final text is chosen from
    // convert_abbrechen_.
    processPendingEvents();
    QString text;
    if (convert_abbrechen_)
        text = tx(Tx::ProcessCanceled);
    else
        text = tx(Tx::ProcessDone);
    if (ui.finished)
        ui.finished(firstRow, text);
    // converting_ is cleared only after ui.finished, so a start made from inside that callback is
    // still refused.
    converting_ = false;
    setRunning(false);
    return true;
}

bool FileConverter::reportTitle(const ConvertOutcome& out, ConvertRows& rows) {
    // A failed title is reported, its message is shown, and the row is left ticked.
    if (out.status != ConvertOutcome::Converted) {
        if (ui.titleDone)
            ui.titleDone(out);
        if (ui.inform)
            ui.inform(out.message);
        return false;
    }
    rows.setChecked(out.row, false);
    if (ui.titleDone)
        ui.titleDone(out);
    if (out.tags.result == TagCarryOver::Failed && ui.inform)
        ui.inform(out.tags.message);
    // The switch offer is made only for a converted title, and switchToFile runs only when
    // askSwitch answers yes.
    if (ui.askSwitch && ui.askSwitch(switchQuestion(out.target)) && ui.switchToFile)
        ui.switchToFile(out.target);
    return true;
}

// Example: when written_ holds "/out/a.mp3", the next "a.mp3" tries "/out/a (2).mp3", then "(3)",
// and so on. The plain name is checked against written_ only, while numbered names must also be
// absent on disk.
QString FileConverter::freeTargetPath(const QString& folder, const QString& name,
                                      const QString& target) const {
    const QString path = folder + name;
    if (!written_.contains(path))
        return path;
    // The name ends with the target because convertTargetName put it there, so chopping the
    // target's length leaves the base.
    const QString base = name.chopped(target.size());
    for (int n = 2;; ++n) {
        const QString p = folder + base + QStringLiteral(" (%1)").arg(n) + target;
        if (!written_.contains(p) && !QFileInfo::exists(p))
            return p;
    }
}

ConvertOutcome FileConverter::convertOne(int row, const QString& folder, const QString& name,
                                         const QString& target) {
    ConvertOutcome out;
    out.row = row;
    out.source = folder + name;
    // Every title goes to the ConvertDirectory folder, whatever the source's folder is.
    const QString destFolder = withTrailingSlash(ConvertDirectory);

    // The position shown is the 1-based row number.
    if (ui.showProgress)
        ui.showProgress(tx(Tx::ProgressPosition).arg(row + 1), destFolder + target);
    processPendingEvents();

    // The lambda captures out by reference, so the progress box closes on every return path and
    // the finished outcome is returned.
    const auto finish = [this, &out](ConvertOutcome::Status status, const QString& message) {
        out.status = status;
        out.message = message;
        if (ui.closeProgress)
            ui.closeProgress();
        return out;
    };

    // The target is chosen before the checks, so every failure report already names it.
    out.target = freeTargetPath(destFolder, convertTargetName(name, target), target);
    if (!QFileInfo(out.source).isFile())
        return finish(ConvertOutcome::Failed, sourceMissingMessage(out.source));
    // The result of mkpath is not used; the folder test that follows decides.
    QDir().mkpath(destFolder);
    const QFileInfo folderInfo(destFolder);
    if (!folderInfo.isDir() || !folderInfo.isWritable())
        return finish(ConvertOutcome::Failed, cannotWriteMessage(destFolder));
    // This test stops a conversion whose rename would replace the source itself.
    if (sameFile(out.source, out.target))
        return finish(ConvertOutcome::Failed, sameFileMessage(out.source));

    // ffmpeg writes beside the target under a hidden name that keeps the target's extension
    // (it picks the format by it); only a complete file takes the target's name.
    const QString part =
        destFolder +
        QStringLiteral(".vaskelo-part-%1-%2").arg(qint64(::getpid())).arg(++partCounter_) + target;
    const QStringList args =
        ffmpegArguments(target, out.source, part, ConvertSettings::read(outputRate));
    const bool ran = StartAndWait(prgffmpeg, args, 0);
    // The checks short-circuit. An empty output counts as failure, the rename is attempted only
    // after a successful run, and the part file is removed on every failure.
    if (!ran || QFileInfo(part).size() <= 0 || !replaceWith(part, out.target)) {
        QFile::remove(part);
        return finish(ConvertOutcome::Failed, failedMessage(out.source));
    }
    // On this path a target is recorded only after it was actually written.
    written_.insert(out.target);
    if (tagTransfer)
        out.tags = tagTransfer(out.source, out.target);
    return finish(ConvertOutcome::Converted, QString());
}

namespace {

// What a worker found; the message is made on the caller's thread, which owns the texts.
enum class WorkerResult { Converted, SourceMissing, FolderNotWritable, SameFile, Failed };

// This makes the same checks as convertOne but returns a code only. It runs on a worker thread,
// where it calls no Ui callback and builds no text.
WorkerResult convertOnWorker(const QString& source, const QString& destFolder, const QString& dest,
                             const QString& target, const ConvertSettings& s,
                             const QString& ffmpeg) {
    if (!QFileInfo(source).isFile())
        return WorkerResult::SourceMissing;
    QDir().mkpath(destFolder);
    const QFileInfo folderInfo(destFolder);
    if (!folderInfo.isDir() || !folderInfo.isWritable())
        return WorkerResult::FolderNotWritable;
    if (sameFile(source, dest))
        return WorkerResult::SameFile;
    const QString part = partPathBeside(dest);
    // The part file is finished only when the tool reports success; on either failure it is
    // removed.
    if (!runTool(ffmpeg, ffmpegArguments(target, source, part, s)).ok() ||
        !finishPart(part, dest)) {
        QFile::remove(part);
        return WorkerResult::Failed;
    }
    return WorkerResult::Converted;
}

} // namespace

void FileConverter::convertInParallel(const QString& target, ConvertRows& rows, int firstRow) {
    const QString destFolder = withTrailingSlash(ConvertDirectory);
    // Settings are read once for the whole parallel run and copied into each task, unlike the
    // sequential path.
    const ConvertSettings settings = ConvertSettings::read(outputRate);
    // A copy of prgffmpeg is captured, so the workers do not read the shared path.
    const QString ffmpeg = prgffmpeg;
    struct Title {
        ConvertOutcome out;
        WorkerResult result = WorkerResult::Failed;
    };
    // This callback receives each finished Title. Declined and skipped rows are only reported; for
    // the rest, the WorkerResult becomes a status and message here on the caller's thread.
    OrderedJobs<Title> batch(jobs, [&](Title& t) {
        ConvertOutcome& out = t.out;
        if (out.status == ConvertOutcome::Declined || out.status == ConvertOutcome::Skipped) {
            if (ui.titleDone)
                ui.titleDone(out);
            return;
        }
        // out.status keeps its default Failed for every result except Converted.
        switch (t.result) {
        case WorkerResult::Converted:
            out.status = ConvertOutcome::Converted;
            break;
        case WorkerResult::SourceMissing:
            out.message = sourceMissingMessage(out.source);
            break;
        case WorkerResult::FolderNotWritable:
            out.message = cannotWriteMessage(destFolder);
            break;
        case WorkerResult::SameFile:
            out.message = sameFileMessage(out.source);
            break;
        case WorkerResult::Failed:
            out.message = failedMessage(out.source);
            break;
        }
        // Tags are written on the caller's thread and only for converted titles.
        if (out.status == ConvertOutcome::Converted && tagTransfer)
            out.tags = tagTransfer(out.source, out.target);
        // reportTitle unticks converted rows, while failed rows stay ticked.
        reportTitle(out, rows);
    });

    for (int row = firstRow; row < rows.count(); ++row) {
        if (!rows.checked(row))
            continue;
        // Waiting for a free slot comes before the Stop check. A Stop handled during the wait
        // therefore starts no further title, and running titles are awaited by waitAll.
        batch.waitForSlot();
        if (convert_abbrechen_)
            break;
        if (const auto no = declined(rows, row, target)) {
            // The WorkerResult here is a placeholder, because the callback checks for Declined
            // first.
            batch.add({*no, WorkerResult::Failed});
            continue;
        }
        const QString name = rows.name(row);
        const QString folder = rows.folder(row);
        if (!isConvertibleSource(name)) {
            // A skipped row is unticked here, since the callback only reports it.
            rows.setChecked(row, false);
            batch.add({{row, folder + name, QString(), ConvertOutcome::Skipped, QString(), {}},
                       WorkerResult::Failed});
            continue;
        }
        if (ui.showProgress)
            ui.showProgress(tx(Tx::ProgressPosition).arg(row + 1), destFolder + target);
        Title t;
        t.out.row = row;
        t.out.source = folder + name;
        // Names are taken here, in playlist order, so two sources of one name get the same
        // targets as one after another would give them.
        t.out.target = freeTargetPath(destFolder, convertTargetName(name, target), target);
        // The name is recorded when the title starts, not when it succeeds, so a later row of the
        // same name gets "(2)" even if this one fails.
        written_.insert(t.out.target);
        // The lambda captures copies only and never touches rows or this.
        batch.start([t, destFolder, target, settings, ffmpeg]() mutable {
            t.result =
                convertOnWorker(t.out.source, destFolder, t.out.target, target, settings, ffmpeg);
            return t;
        });
    }
    // All titles are awaited before the progress box is closed once for the whole run.
    batch.waitAll();
    if (ui.closeProgress)
        ui.closeProgress();
}
