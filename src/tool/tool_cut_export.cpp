// vaskelo-tool cuts export FILE --singles|--remove|--merge: the cut editor's three operations
// on the stored cuts of a title, without a window. One JSON line per output file; SIGINT or
// SIGTERM cancels as the editor's Cancel button does.
#include "base/Paths.h"
#include "base/Texts.h"
#include "cutmodule/CutEditor.h"
#include "cutmodule/CutJob.h"
#include "cutmodule/CutStore.h"
#include "playlist/PositionStore.h"
#include "tool/AudioInput.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <csignal>

// Exactly one FILE; the three mode flags are mutually exclusive, which runCutExport checks itself.
const ToolCommand kCutsExportCommand{
    QStringLiteral("cuts export"),
    QStringLiteral("FILE --singles|--remove|--merge"),
    QStringLiteral("Saves the stored cuts as single files, removes them from the title, or "
                   "joins them; prints one JSON line per file written."),
    {{QStringLiteral("singles"), QString(), QStringLiteral("one file per cut")},
     {QStringLiteral("remove"), QString(), QStringLiteral("the title without its cuts")},
     {QStringLiteral("merge"), QString(), QStringLiteral("the cuts joined in number order")},
     {QStringLiteral("to"), QStringLiteral("FOLDER"),
      QStringLiteral("the output folder (default: the record folder of the settings)")},
     {QStringLiteral("copy"), QString(),
      QStringLiteral("MP3 only: cut at frame boundaries without re-encoding")},
     {QStringLiteral("db"), QStringLiteral("FILE"),
      QStringLiteral("the position database (default: vaskelo.db beside the settings)")}},
    1,
    1};

namespace {

// Shared between runCutExport and the signal handler; it is null outside job.run, so a signal
// arriving then cancels nothing.
std::atomic<CutJob*> runningJob{nullptr};

// extern "C" gives the handler the C linkage that std::signal expects.
extern "C" void cancelOnSignal(int) {
    // Only an atomic store: safe in a signal handler.
    if (CutJob* job = runningJob.load())
        job->cancel();
}

// Length of a written file in seconds through a fresh decoding stream; 0 when the file cannot be
// opened. The stream is freed before returning.
double secondsOf(const QString& file) {
    const HSTREAM s = openCutStream(file);
    if (!s)
        return 0;
    const double sec = BASS_ChannelBytes2Seconds(s, BASS_ChannelGetLength(s, BASS_POS_BYTE));
    BASS_StreamFree(s);
    return sec;
}

// Seconds are measured only for outputs that succeeded; "cut" appears only for a positive cut
// number.
void printOutput(const CutOutput& o) {
    QJsonObject j;
    j[QStringLiteral("target")] = o.target;
    j[QStringLiteral("seconds")] = o.ok ? secondsOf(o.target) : 0.0;
    j[QStringLiteral("ok")] = o.ok;
    if (o.cutNr > 0)
        j[QStringLiteral("cut")] = o.cutNr;
    if (!o.ok)
        j[QStringLiteral("error")] = o.error;
    toolPrint(QString::fromUtf8(QJsonDocument(j).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
}

} // namespace

int runCutExport(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCutsExportCommand, args, &a))
        return *exit;
    // Counting the set flags turns both "none" and "two or more" into the same usage error.
    const int chosen = int(a.isSet(QStringLiteral("singles"))) +
                       int(a.isSet(QStringLiteral("remove"))) +
                       int(a.isSet(QStringLiteral("merge")));
    if (chosen != 1)
        return usageError(kCutsExportCommand.name,
                          QStringLiteral("needs exactly one of --singles, --remove, --merge"));
    // Only one flag can be set at this point, so the order of the tests does not matter.
    const CutOperation op = a.isSet(QStringLiteral("singles"))  ? CutOperation::Singles
                            : a.isSet(QStringLiteral("remove")) ? CutOperation::Remove
                                                                : CutOperation::Merge;
    const QString file = QFileInfo(a.positional[0]).absoluteFilePath();
    QString dir = a.isSet(QStringLiteral("to"))
                      ? QFileInfo(a.value(QStringLiteral("to"))).absoluteFilePath()
                      : cutOutputFolder();
    // The trailing slash lets the folder be joined directly with output file names.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');

    PositionStore positions;
    // An unset --db gives an empty name, which per the option's help means vaskelo.db beside the
    // settings.
    if (!positions.createVaskeloTables(a.value(QStringLiteral("db")))) {
        toolError(QStringLiteral("cuts export: cannot open the database"));
        return 1;
    }
    // Decoding streams need no output device: the sound server is never asked.
    if (const QString p = fileProblem(file); !p.isEmpty()) {
        toolError(QStringLiteral("cuts export: %1: %2").arg(file, p));
        return 1;
    }
    // Formats the cut job cannot take are refused with a message naming the file's suffix.
    if (!isCutSource(file)) {
        toolError(QStringLiteral("cuts export: ") +
                  tx(Tx::CutFormatUnsupported).arg(QFileInfo(file).suffix()));
        return 1;
    }
    // The stream serves only to build the request and is freed right after cutRequest, before the
    // job runs.
    const HSTREAM stream = openCutStream(file);
    if (!stream) {
        toolError(
            QStringLiteral("cuts export: %1: %2").arg(file, openProblem(BASS_ErrorGetCode())));
        return 1;
    }
    CutStore store(positions.db());
    const CutRequest request =
        cutRequest(op, store, file, stream, dir, a.isSet(QStringLiteral("copy")));
    BASS_StreamFree(stream);
    // With no stored cuts the run ends with 1 before any job or signal handler is set up.
    if (request.cuts.isEmpty()) {
        toolError(QStringLiteral("cuts export: ") + tx(Tx::NoCutsSaved));
        return 1;
    }

    // runningJob is set before the handlers are installed and cleared only after the defaults are
    // restored, so a handler never sees a job that is not running.
    CutJob job(request);
    runningJob = &job;
    std::signal(SIGINT, cancelOnSignal);
    std::signal(SIGTERM, cancelOnSignal);
    const CutResult result = job.run();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    runningJob = nullptr;

    // Outputs are printed after the run ends, also after a cancel, followed by the job's message
    // when it did not succeed.
    for (const CutOutput& o : result.outputs)
        printOutput(o);
    if (!result.ok)
        toolError(QStringLiteral("cuts export: ") + result.message);
    return result.ok ? 0 : 1;
}
