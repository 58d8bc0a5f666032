// vaskelo-tool waveform FILE --columns N: the cut editor's waveform scan of a file, as the
// peak level (0..32768) of each column for the left and the right channel, in JSON.
#include "cutmodule/CutEditor.h"
#include "cutmodule/WaveformScanner.h"
#include "tool/AudioInput.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The command's name, its FILE argument, its help text and its one option, as parseToolArgs reads
// them and as usageError names them.
const ToolCommand kWaveformCommand{
    QStringLiteral("waveform"),
    QStringLiteral("FILE"),
    QStringLiteral("Scans the file as the cut editor does and prints each column's peak levels "
                   "as JSON."),
    {{QStringLiteral("columns"), QStringLiteral("N"),
      QStringLiteral("how many columns (default 1262)")}},
    1,
    1};

int runWaveform(const QStringList& args) {
    ToolArgs a;
    // When parseToolArgs yields a value, the tool stops with that exit code; otherwise a holds the
    // parsed arguments.
    if (const auto exit = parseToolArgs(kWaveformCommand, args, &a))
        return *exit;
    const QString file = a.positional[0];
    qint64 columns = 1262;
    if (a.isSet(QStringLiteral("columns"))) {
        bool ok = false;
        columns = a.value(QStringLiteral("columns")).toLongLong(&ok);
        // A value that is not a whole number, is below 1 or is above 10000000 stops with a usage
        // error. For example, "--columns 0" and "--columns abc" are both refused, and the error
        // quotes the text as given.
        if (!ok || columns < 1 || columns > 10000000)
            return usageError(kWaveformCommand.name,
                              QStringLiteral("--columns needs a count from 1 to 10000000, not "
                                             "\"%1\"")
                                  .arg(a.value(QStringLiteral("columns"))));
    }
    // The file is checked before it is opened, so the message names a concrete cause rather than a
    // generic open failure.
    if (const QString p = fileProblem(file); !p.isEmpty()) {
        toolError(QStringLiteral("waveform: %1: %2").arg(file, p));
        return 1;
    }
    // BASS_STREAM_PRESCAN lets BASS scan the whole file before playback, so the byte length read
    // below is the full one.
    const HSTREAM h = openCutStream(file, BASS_STREAM_ONEPASS | BASS_STREAM_PRESCAN);
    if (!h) {
        toolError(QStringLiteral("waveform: %1: %2").arg(file, openProblem(BASS_ErrorGetCode())));
        return 1;
    }
    const qint64 length = qint64(BASS_ChannelGetLength(h, BASS_POS_BYTE));
    if (length <= 0) {
        BASS_StreamFree(h);
        toolError(QStringLiteral("waveform: %1: holds no audio").arg(file));
        return 1;
    }
    // Integer division means trailing bytes fall outside every column. For example, 1000 bytes
    // over 3 columns gives 333 bytes per column, and the last byte is left out.
    const WaveGeometry g{columns, length / columns};
    WaveformScanner scanner(g);
    // After this call the stream h is gone, so it must not be freed or read again here.
    scanner.scanHere(h); // frees the stream
    QJsonArray left, right;
    // Both arrays get one entry per column, in column order, so left[i] and right[i] describe the
    // same stretch of the file.
    for (qint64 i = 0; i < columns; ++i) {
        left.append(scanner.left(i));
        right.append(scanner.right(i));
    }
    QJsonObject o;
    o[QStringLiteral("columns")] = columns;
    o[QStringLiteral("bytes_per_column")] = qint64(g.bytesPerColumn);
    o[QStringLiteral("length_bytes")] = length;
    o[QStringLiteral("left")] = left;
    o[QStringLiteral("right")] = right;
    toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
              QLatin1Char('\n'));
    return 0;
}
