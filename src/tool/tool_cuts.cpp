// vaskelo-tool cuts list|add|remove|clear|sort FILE ...: the cut lists of the program's position
// database, with the editor's store and overlap rules. Positions are converted between
// seconds and bytes through the same decoding stream as the editor's.
#include "base/Paths.h"
#include "base/Texts.h"
#include "cutmodule/CutEditor.h"
#include "cutmodule/CutSort.h"
#include "cutmodule/CutStore.h"
#include "playlist/PositionStore.h"
#include "tool/AudioInput.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// The --db option shared by every "cuts" subcommand in this file; sort takes it as kDbOption[0].
const QList<ToolOption> kDbOption = {
    {QStringLiteral("db"), QStringLiteral("FILE"),
     QStringLiteral("the position database (default: vaskelo.db beside the settings)")}};

} // namespace

const ToolCommand kCutsListCommand{
    QStringLiteral("cuts list"),
    QStringLiteral("FILE"),
    QStringLiteral("Prints the stored cuts of the title as JSON, in bytes and seconds."),
    kDbOption,
    1,
    1};
// START and END are seconds, converted to bytes before storing.
const ToolCommand kCutsAddCommand{
    QStringLiteral("cuts add"),
    QStringLiteral("FILE START END"),
    QStringLiteral("Stores a new cut from START to END seconds; refused when it overlaps a "
                   "stored cut."),
    kDbOption,
    3,
    3};
const ToolCommand kCutsRemoveCommand{QStringLiteral("cuts remove"),
                                     QStringLiteral("FILE NR"),
                                     QStringLiteral("Deletes the cut with number NR."),
                                     kDbOption,
                                     2,
                                     2};
const ToolCommand kCutsClearCommand{QStringLiteral("cuts clear"),
                                    QStringLiteral("FILE"),
                                    QStringLiteral("Deletes every cut of the title."),
                                    kDbOption,
                                    1,
                                    1};

// Without --order the cuts are simply renumbered by time; with it, the listed numbers are handed
// out to the cuts in time order.
const ToolCommand kCutsSortCommand{
    QStringLiteral("cuts sort"),
    QStringLiteral("FILE"),
    QStringLiteral("Renumbers the cuts 1, 2, ... in time order, or with --order gives the cuts "
                   "in time order the numbers listed."),
    {kDbOption[0],
     {QStringLiteral("order"), QStringLiteral("N,N,..."),
      QStringLiteral("the title's cut numbers arranged, one per cut in time order")}},
    1,
    1};

namespace {

// The open database and, when the file decodes, the stream that converts positions. The
// stream only decodes, so no output device is opened: the cut lists need no sound.
class CutsSession {
public:
    // Copying is deleted because the destructor frees stream_; two copies would free the same
    // handle.
    CutsSession() = default;
    CutsSession(const CutsSession&) = delete;
    CutsSession& operator=(const CutsSession&) = delete;
    ~CutsSession() {
        if (stream_)
            BASS_StreamFree(stream_);
    }
    // Prints its own error, prefixed with the command name; an empty --db is shown as vaskelo.db
    // in iniPath.
    bool openDb(const ToolArgs& a, const QString& name) {
        const QString file = a.value(QStringLiteral("db"));
        if (!positions_.createVaskeloTables(file)) {
            toolError(
                QStringLiteral("%1: cannot open the database %2")
                    .arg(name, file.isEmpty() ? iniPath + QStringLiteral("vaskelo.db") : file));
            return false;
        }
        return true;
    }
    // The file's decoding stream; the problem in words when there is none.
    QString openFile(const QString& file) {
        // fileProblem runs first so a missing or unreadable file gets its own text instead of a
        // decoder error code.
        if (const QString p = fileProblem(file); !p.isEmpty())
            return p;
        // stream_ stays 0 on failure, and openProblem turns the decoder's error code into words.
        stream_ = openCutStream(file);
        return stream_ ? QString() : openProblem(BASS_ErrorGetCode());
    }
    // 0 when openFile was not called or failed; callers check it before converting bytes to
    // seconds.
    HSTREAM stream() const { return stream_; }
    // Each call builds a new CutStore over the same open database.
    CutStore store() { return CutStore(positions_.db()); }
    SqliteDb& db() { return positions_.db(); }

private:
    PositionStore positions_;
    HSTREAM stream_ = 0;
};

// Cuts are tied to the full path, as the playlist gives it to the editor.
QString titlePath(const QString& file) {
    // Relative paths are made absolute so the same title named from another working directory
    // finds the same cuts.
    return QFileInfo(file).absoluteFilePath();
}

// Start and stop are stored in bytes; the seconds fields are added only when a stream is open.
// Always returns 0, so callers return its value as success.
int printCuts(CutsSession& s, const QString& file) {
    CutStore store = s.store();
    QJsonArray list;
    for (const StoredCut& c : store.cuts(file)) {
        QJsonObject o;
        o[QStringLiteral("number")] = c.nr;
        o[QStringLiteral("start")] = qint64(c.start);
        o[QStringLiteral("stop")] = qint64(c.stop);
        if (s.stream()) {
            o[QStringLiteral("start_seconds")] = BASS_ChannelBytes2Seconds(s.stream(), c.start);
            o[QStringLiteral("stop_seconds")] = BASS_ChannelBytes2Seconds(s.stream(), c.stop);
        }
        list.append(o);
    }
    QJsonObject out;
    out[QStringLiteral("file")] = file;
    out[QStringLiteral("cuts")] = list;
    toolPrint(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return 0;
}

int listMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCutsListCommand, args, &a))
        return *exit;
    CutsSession s;
    if (!s.openDb(a, QStringLiteral("cuts list")))
        return 1;
    // Seconds need the file; the stored bytes are listed without it.
    const QString file = titlePath(a.positional[0]);
    // The result is ignored: without a stream the list still prints, only without seconds.
    s.openFile(file);
    return printCuts(s, file);
}

// Negative values pass here; isfinite refuses infinities and NaN that a successful conversion
// could still yield.
bool parseSignedSeconds(const QString& text, double* value) {
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

int addMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCutsAddCommand, args, &a))
        return *exit;
    const QString file = titlePath(a.positional[0]);
    double from = 0, to = 0;
    if (!parseSignedSeconds(a.positional[1], &from) || !parseSignedSeconds(a.positional[2], &to))
        return usageError(kCutsAddCommand.name,
                          QStringLiteral("START and END must be numbers of seconds"));
    CutsSession s;
    if (!s.openDb(a, QStringLiteral("cuts add")))
        return 1;
    if (const QString p = s.openFile(file); !p.isEmpty()) {
        toolError(QStringLiteral("cuts add: %1: %2").arg(file, p));
        return 1;
    }
    // The title's decoded length in seconds, used to refuse ends beyond it.
    const double length =
        BASS_ChannelBytes2Seconds(s.stream(), BASS_ChannelGetLength(s.stream(), BASS_POS_BYTE));
    // Negative seconds become -1 instead of being converted; otherwise the decoder's own rate
    // applies, e.g. 1.5 s of 16-bit stereo at 44100 Hz gives 1.5 × 176400 = 264600 bytes.
    auto bytes = [&](double sec) {
        return sec < 0 ? int64_t(-1) : int64_t(BASS_ChannelSeconds2Bytes(s.stream(), sec));
    };
    CutStore store = s.store();
    CutSlots stored;
    // The stored cuts are loaded into slots so checkCut can test the new one against them.
    stored.fill(store.cuts(file));
    // The number the new cut would get; above maxCuts the cut is refused before any range check.
    const int nr = store.f_SetNewCutNr(file);
    if (nr > maxCuts) {
        toolError(QStringLiteral("cuts add: ") + tx(Tx::TenCutsLimit));
        return 1;
    }
    // Only the upper bound is checked here; negative ends are left to checkCut as -1.
    if (to > length || from > length) {
        toolError(QStringLiteral("cuts add: the title is only %1 s long").arg(length));
        return 1;
    }
    // checkCut signals refusal, such as an overlap, with a negative cutnr and its message.
    const SaveCheck check = checkCut(stored, bytes(from), bytes(to), nr, true, false);
    if (check.cutnr < 0) {
        toolError(QStringLiteral("cuts add: ") + check.message);
        return 1;
    }
    // The cut is stored in bytes, the same unit printCuts reads back.
    if (!store.writeCutlist(file, nr, bytes(from), bytes(to))) {
        toolError(QStringLiteral("cuts add: ") + tx(Tx::CutListError).arg(store.lastError()));
        return 1;
    }
    return printCuts(s, file);
}

int removeMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCutsRemoveCommand, args, &a))
        return *exit;
    const QString file = titlePath(a.positional[0]);
    bool ok = false;
    // Zero, negative or non-numeric NR is a usage error before the database is opened.
    const int nr = a.positional[1].toInt(&ok);
    if (!ok || nr < 1)
        return usageError(kCutsRemoveCommand.name,
                          QStringLiteral("NR \"%1\" is no cut number").arg(a.positional[1]));
    CutsSession s;
    if (!s.openDb(a, QStringLiteral("cuts remove")))
        return 1;
    // The stream only adds seconds to the final listing, so its failure is ignored.
    s.openFile(file);
    CutStore store = s.store();
    const auto all = store.cuts(file);
    // An unknown number ends with 1 rather than reporting success for nothing deleted.
    if (std::none_of(all.begin(), all.end(), [&](const StoredCut& c) { return c.nr == nr; })) {
        toolError(QStringLiteral("cuts remove: %1 has no cut number %2").arg(file).arg(nr));
        return 1;
    }
    if (!store.deleteCut(file, nr)) {
        toolError(QStringLiteral("cuts remove: ") + tx(Tx::CutListError).arg(store.lastError()));
        return 1;
    }
    return printCuts(s, file);
}

int clearMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCutsClearCommand, args, &a))
        return *exit;
    CutsSession s;
    if (!s.openDb(a, QStringLiteral("cuts clear")))
        return 1;
    const QString file = titlePath(a.positional[0]);
    s.openFile(file);
    CutStore store = s.store();
    // Only a negative count is an error; a title without cuts clears to an empty list and exits 0.
    if (store.deleteAllCuts(file) < 0) {
        toolError(QStringLiteral("cuts clear: ") + tx(Tx::CutListError).arg(store.lastError()));
        return 1;
    }
    return printCuts(s, file);
}

int sortMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCutsSortCommand, args, &a))
        return *exit;
    CutsSession s;
    if (!s.openDb(a, QStringLiteral("cuts sort")))
        return 1;
    const QString file = titlePath(a.positional[0]);
    s.openFile(file);
    CutSorter sorter(s.db());
    // An empty list from FillList means the title has no stored cuts.
    if (sorter.FillList(file).isEmpty()) {
        toolError(QStringLiteral("cuts sort: ") + tx(Tx::NoCutsSaved));
        return 1;
    }
    bool done = false;
    if (a.isSet(QStringLiteral("order"))) {
        QList<int> numbers;
        // No SkipEmptyParts here, so "1,,2" fails on the empty part with a usage error.
        for (const QString& part : a.value(QStringLiteral("order")).split(QLatin1Char(','))) {
            bool ok = false;
            numbers.append(part.trimmed().toInt(&ok));
            if (!ok)
                return usageError(kCutsSortCommand.name,
                                  QStringLiteral("\"%1\" is no cut number").arg(part));
        }
        // With cuts 1, 2, 3 in time order, --order 3,1,2 gives the earliest cut number 3, the next
        // 1 and the last 2.
        done = sorter.btn_OKClick(file, numbers);
        // stale is checked before done, so a list that does not name each cut exactly once gets
        // its own message instead of the database error.
        if (sorter.stale()) {
            toolError(QStringLiteral("cuts sort: --order must list each of the title's cut "
                                     "numbers once"));
            return 1;
        }
    } else {
        // Without --order the cuts are renumbered 1, 2, ... by time.
        done = sorter.orderByNumber(file);
    }
    if (!done) {
        toolError(QStringLiteral("cuts sort: ") + tx(Tx::CutListError).arg(sorter.lastError()));
        return 1;
    }
    return printCuts(s, file);
}

} // namespace

// export is dispatched here too, though its runner lives in tool_cut_export.cpp.
int runCuts(const QStringList& args) {
    return runSubcommand(
        QStringLiteral("cuts"),
        QStringLiteral("Lists, adds, removes and sorts the stored cuts of a title, and "
                       "exports them through ffmpeg."),
        {{&kCutsListCommand, listMain},
         {&kCutsAddCommand, addMain},
         {&kCutsRemoveCommand, removeMain},
         {&kCutsClearCommand, clearMain},
         {&kCutsSortCommand, sortMain},
         {&kCutsExportCommand, runCutExport}},
        args);
}
