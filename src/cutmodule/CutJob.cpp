/*
 * Carries out one cut request by running ffmpeg as a chain of blocking child processes. run checks
 * the source format, the program and the output folder, then either writes one file per cut or
 * builds parts and a concat list in a locked temporary folder and joins them. Each step adds its
 * share to a progress figure measured against a total of seconds fixed before the steps begin.
 * Cancel is polled between steps and during them. Every result is first written under a hidden
 * part name, given the source's tags and flushed to disk, and only then renamed to its target.
 */
#include "cutmodule/CutJob.h"

#include "base/FileErrors.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SafeFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"
#include "cutmodule/CutStore.h"
#include "tags/TagTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The list file the join step reads; isOurLeftover also treats it as ours.
const QString kConcatName = QStringLiteral("concat.txt");

// ffmpeg's status line ends in "time=00:01:02.34"; the last one of a chunk tells how far the
// output has come.
double lastReportedTime(const QByteArray& chunk) {
    // Group 3 keeps the fraction: "time=00:01:02.34" gives 0*3600 + 1*60 + 2.34 = 62.34 seconds.
    static const QRegularExpression re(QStringLiteral("time=(\\d+):(\\d+):(\\d+(?:\\.\\d+)?)"));
    // Stays -1 when the chunk has no status line, and step then leaves the progress as it is.
    double t = -1;
    // Latin-1 decodes any byte, so ffmpeg output that is not text cannot break the match.
    auto it = re.globalMatch(QString::fromLatin1(chunk));
    while (it.hasNext()) {
        const auto m = it.next();
        t = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
            m.captured(3).toDouble();
    }
    return t;
}

// What an earlier run of ours may have left in the temporary folder.
bool isOurLeftover(const QString& name) {
    // Matches part files such as "part12.mp3": digits, then one extension of letters and digits.
    static const QRegularExpression part(QStringLiteral("^part\\d+\\.[A-Za-z0-9]+$"));
    return name == kConcatName || name == QLatin1String("cut_script.bat") ||
           part.match(name).hasMatch();
}

// Names are appended straight to temp, so temp must end in a separator, as tempFolder's result
// does.
void removeLeftovers(const QString& temp) {
    for (const QString& n : QDir(temp).entryList(QDir::Files | QDir::Hidden))
        if (isOurLeftover(n))
            QFile::remove(temp + n);
}

// The data and its name reach the disk before the name is reported as written.
void syncFileAndFolder(const QString& file) {
    // The folder is synced after the file so the new directory entry is persisted too; a path that
    // cannot be opened is skipped without an error.
    for (const QString& p : {file, QFileInfo(file).absolutePath()}) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

} // namespace

QString CutJob::notice(CutOperation op) {
    switch (op) {
    case CutOperation::Singles:
        return tx(Tx::CutNoticeSingles) + QStringLiteral("...");
    case CutOperation::Remove:
        return tx(Tx::CutNoticeRemove) + QStringLiteral("...");
    case CutOperation::Merge:
        return tx(Tx::CutNoticeMerge) + QStringLiteral("...");
    }
    // Reached only for a value outside the three cases.
    return QString();
}

QString CutJob::tempFolder(const QString& outputDir) {
    return outputDir + QStringLiteral("Temp/");
}

CutResult CutJob::run() {
    CutResult res;
    // Zeroed here so that a second run on the same job starts its progress from the beginning.
    doneSeconds_ = 0;
    progress_ = 0;
    if (!isCutSource(r_.source)) {
        res.message = tx(Tx::CutFormatUnsupported).arg(QFileInfo(r_.source).suffix());
        return res;
    }
    if (!QFileInfo(r_.ffmpeg).isFile()) {
        res.message = tx(Tx::CannotFind).arg(r_.ffmpeg);
        return res;
    }
    if (!QDir().mkpath(r_.outputDir) || !QFileInfo(r_.outputDir).isWritable()) {
        // errno can be 0 when mkpath succeeded but the folder is not writable, so EACCES is used
        // instead.
        res.message =
            tx(Tx::CutFolderNotWritable).arg(r_.outputDir, fileErrorCause(errno ? errno : EACCES));
        return res;
    }
    // Remove passes true and Merge passes false.
    res = r_.op == CutOperation::Singles ? SchnitteAlsSingleDatei()
                                         : DoCutworkWithFileList(r_.op == CutOperation::Remove);
    if (res.canceled)
        res.message = tx(Tx::CutCanceled);
    // Set to the end on success, failure and cancel alike, so a progress bar always finishes.
    progress_ = 1000;
    return res;
}

CutResult CutJob::SchnitteAlsSingleDatei() {
    CutResult res;
    const QString ext = cutExtension(r_.source);
    // Sum of the cut lengths, with reversed ranges counted as 0: cuts of 10–25 s and 40–30 s give
    // 15 + 0 = 15.
    allSeconds_ = 0;
    for (const NumberedRange& c : r_.cuts)
        allSeconds_ += std::max(0.0, c.range.StopSec - c.range.StartSec);
    QStringList failed;
    for (const NumberedRange& c : r_.cuts) {
        CutOutput out;
        out.cutNr = c.nr;
        out.target = cutOutputPath(CutOperation::Singles, r_.outputDir, r_.source, c.nr);
        // ffmpeg writes beside the target, so the target name only ever appears on a complete
        // file.
        const QString hidden = partPathBeside(out.target);
        const double seconds = std::max(0.0, c.range.StopSec - c.range.StartSec);
        if (step(singleArguments(ext, r_.source, c.range.StartSec, c.range.StopSec, hidden,
                                 r_.streamCopy),
                 seconds, QFileInfo(out.target).fileName(), &out.error))
            finish(hidden, out);
        // Runs after a failure as well as after finish; once the rename has succeeded, the hidden
        // file no longer exists.
        QFile::remove(hidden);
        // A file finished just before Cancel is kept and reported; the cut being made is not.
        if (out.ok || !cancel_) {
            if (!out.ok)
                failed << QString::number(c.nr);
            res.outputs.append(out);
        }
        if (cancel_) {
            res.canceled = true;
            break;
        }
    }
    // Needs at least one output, so an empty cut list gives ok false but still the done message.
    res.ok = !res.canceled && failed.isEmpty() && !res.outputs.isEmpty();
    if (!failed.isEmpty())
        res.message = tx(Tx::CutSinglesFailed).arg(failed.join(QStringLiteral(", ")));
    else if (!res.canceled)
        res.message = txLines(Tx::CutSinglesDone).arg(QDir::toNativeSeparators(r_.outputDir));
    return res;
}

CutResult CutJob::DoCutworkWithFileList(bool CutOrMerge) {
    CutResult res;
    const bool remove = CutOrMerge;
    const QString ext = cutExtension(r_.source);
    const QString temp = tempFolder(r_.outputDir);
    CutOutput out;
    out.target = cutOutputPath(r_.op, r_.outputDir, r_.source);

    if (!QDir().mkpath(temp)) {
        res.message = tx(Tx::CutFolderNotWritable).arg(temp, fileErrorCause(errno));
        return res;
    }
    // Two runs in one folder would share the part names.
    QLockFile lock(temp + QStringLiteral(".vaskelo-cut.lock"));
    // Returns at once if another run holds the lock. rmdir only succeeds on an empty folder, so it
    // takes back a folder that was just created.
    if (!lock.tryLock(0)) {
        QDir().rmdir(temp);
        res.message = tx(Tx::CutFolderBusy).arg(QDir::toNativeSeparators(r_.outputDir));
        return res;
    }
    // Cleared before the parts are made and again afterwards, so stale parts never enter the list.
    removeLeftovers(temp);

    QList<TAudioRange> ranges;
    for (const NumberedRange& c : r_.cuts)
        ranges.append(c.range);
    QString listError;
    const QList<CutPart> parts =
        GenerateFFmpegConcatScript(!r_.streamCopy, remove, r_.source, ranges, r_.totalSeconds, temp,
                                   temp + kConcatName, &listError);
    // Each part counts twice, once while it is made and once in the join, which is given half the
    // total. Parts of 30 s and 20 s give 100: 50 for the parts and 50 for the join.
    allSeconds_ = 0;
    for (const CutPart& p : parts)
        allSeconds_ += 2 * (p.range.StopSec - p.range.StartSec);

    const QString hidden = partPathBeside(out.target);
    bool ok = !parts.isEmpty() && listError.isEmpty();
    if (!listError.isEmpty())
        out.error = listError;
    else if (parts.isEmpty() && remove)
        out.error = tx(Tx::CutsCoverTitle);
    // The loop stops at the first failed part, and no step runs at all once ok is false.
    for (const CutPart& p : parts) {
        if (!ok || !step(p.args, p.range.StopSec - p.range.StartSec, QFileInfo(p.file).fileName(),
                         &out.error)) {
            ok = false;
            break;
        }
    }
    if (ok && step(concatArguments(ext, temp + kConcatName, hidden, r_.streamCopy), allSeconds_ / 2,
                   QFileInfo(out.target).fileName(), &out.error))
        finish(hidden, out);
    QFile::remove(hidden);

    removeLeftovers(temp);
    lock.unlock();
    // Runs after the lock file is released; otherwise the lock file would keep the folder from
    // being empty.
    QDir().rmdir(temp); // only when empty: files of the user's own stay
    // Cancel after the result got its name changes nothing: it is complete.
    res.canceled = cancel_ && !out.ok;
    res.ok = out.ok;
    // A canceled run reports no output entry.
    if (!res.canceled)
        res.outputs.append(out);
    if (res.ok)
        res.message =
            txLines(Tx::CutFileDone)
                .arg(QDir::toNativeSeparators(r_.outputDir), QFileInfo(out.target).fileName());
    else
        res.message = txLines(Tx::CutsFailed) +
                      (out.error.isEmpty() ? QString() : QStringLiteral("\n\n") + out.error);
    return res;
}

bool CutJob::step(const QStringList& args, double seconds, const QString& what, QString* error) {
    if (cancel_)
        return false;
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(r_.ffmpeg, args);
    // Waits with no timeout; any failure to start is reported as the program not being found.
    if (!proc.waitForStarted(-1)) {
        *error = tx(Tx::CannotFind).arg(r_.ffmpeg);
        return false;
    }
    // Polls every 100 ms, so a cancel takes effect within about that time. The reported time is
    // capped at the step's seconds so that a step cannot go past its share. Example: done 50, t
    // 10, total 100 gives 600.
    while (!proc.waitForFinished(100)) {
        if (cancel_) {
            proc.kill();
            proc.waitForFinished(-1);
            return false;
        }
        const double t = lastReportedTime(proc.readAll());
        if (t >= 0 && allSeconds_ > 0)
            progress_ = int(1000 * (doneSeconds_ + std::min(t, seconds)) / allSeconds_);
    }
    // Drains the output left when the process ended.
    proc.readAll();
    // The step's share is added before the exit code is checked, so a failed step also advances
    // the progress.
    doneSeconds_ += seconds;
    if (allSeconds_ > 0)
        progress_ = std::min(1000, int(1000 * doneSeconds_ / allSeconds_));
    // A crash counts as exit code -1.
    const int code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    // A cancel that arrives after a normal exit still fails the step; the error is left empty in
    // that case.
    if (code != 0 || cancel_) {
        if (!cancel_)
            *error = tx(Tx::CutStepFailed).arg(what).arg(code);
        return false;
    }
    return true;
}

bool CutJob::finish(const QString& hidden, CutOutput& out) {
    // A missing or empty output file counts as a failed step with code 0.
    if (QFileInfo(hidden).size() <= 0) {
        out.error = tx(Tx::CutStepFailed).arg(QFileInfo(out.target).fileName()).arg(0);
        return false;
    }
    // The tags go into the hidden file, so the file already carries them when it gets its final
    // name.
    out.tagsWritten = transferTags(r_.source, hidden).written;
    syncFileAndFolder(hidden);
    // This is the last point at which a cancel can stop the result; after the rename the result is
    // kept.
    if (cancel_)
        return false;
    if (std::rename(QFile::encodeName(hidden).constData(),
                    QFile::encodeName(out.target).constData()) != 0) {
        out.error = fileWriteError(out.target, errno);
        return false;
    }
    // Synced again so that the renamed entry is also on disk.
    syncFileAndFolder(out.target);
    out.ok = true;
    return true;
}

QString cutOutputFolder() {
    QString dir =
        iniString(SettingsKeys::kDirectories, SettingsKeys::kRecordDirectory, RecordDirectory);
    // The trailing separator is added because file names are appended straight to the folder path.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool cutStreamCopySetting() {
    // Only the stored value 1 turns stream copy on; anything else leaves it off.
    return iniInt(SettingsKeys::kSettings, SettingsKeys::kCutStreamCopy, 0) == 1;
}

void setCutStreamCopySetting(bool on) {
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kCutStreamCopy, on ? 1 : 0);
}

CutRequest cutRequest(CutOperation op, CutStore& store, const QString& path, HSTREAM stream,
                      const QString& outputDir, bool streamCopy) {
    CutRequest r;
    r.op = op;
    r.source = path;
    r.outputDir = outputDir;
    r.ffmpeg = prgffmpeg;
    r.streamCopy = streamCopy;
    // The title's length comes from the stream's byte length converted to seconds.
    r.totalSeconds =
        BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE));
    for (const StoredCut& c : store.cuts(path)) {
        // The single-file export skips cuts numbered 0 or below; remove and merge take every cut.
        if (op == CutOperation::Singles && c.nr <= 0)
            continue;
        r.cuts.append(NumberedRange{c.nr,
                                    {BASS_ChannelBytes2Seconds(stream, c.start),
                                     BASS_ChannelBytes2Seconds(stream, c.stop)}});
    }
    return r;
}
