// The ffmpeg side of the cut operations without running anything: output names, the ranges
// to keep when cuts are removed, the argument lists of the part, single-file and concat runs
// for the five source formats, and the concat list that joins the parts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A range of the source in seconds.
struct TAudioRange {
    double StartSec = 0;
    double StopSec = 0;
};

// Parts shorter than this are left out: ffmpeg makes no usable file from them.
constexpr double MinSeg = 0.02;

enum class CutOperation { Singles, Remove, Merge };

// Seconds with six decimals and a point, whatever the user's number format: 83.5 -> 83.500000.
QString SecToFfmpeg(double x);
// Seconds with three decimals and a point, as the single-file export writes them.
QString secondsText3(double x);
// A path quoted for ffmpeg's concat list: 'it'\''s'.
QString FFConcatQuote(const QString& s);

// The lower-case extension with its dot: "Song.MP3" -> ".mp3".
QString cutExtension(const QString& path);
// True for the five formats the operations can write: mp3, flac, ogg, wav, wma.
bool isCutSource(const QString& path);

// Where an operation writes: dir (with its trailing separator) + the source's base name +
// "-cut" / "-merged" + the lower-case extension, or + "-SingleCut" + number + the
// extension in its own letter case.
QString cutOutputPath(CutOperation op, const QString& dir, const QString& source, int cutNr = 0);

// The parts of the source that remain when cuts are removed. The cuts are taken in time order
// and overlapping ones joined, so cut numbers out of time order never give repeated or
// overlapping parts; everything is clamped to [0, total].
QList<TAudioRange> keepList(QList<TAudioRange> cuts, double total);

// ffmpeg arguments (program not included). copy = MP3 stream copy without re-encoding.
QStringList partArguments(const QString& ext, const QString& source, double start, double stop,
                          const QString& partFile, bool copy);
QStringList singleArguments(const QString& ext, const QString& source, double start, double stop,
                            const QString& target, bool copy);
QStringList concatArguments(const QString& ext, const QString& listFile, const QString& target,
                            bool copy);

// One part run of remove/merge.
struct CutPart {
    TAudioRange range;
    QString file;
    QStringList args;
};

// The part runs for remove (the complement of the cuts) or merge (the cuts in their given
// order); ranges shorter than MinSeg are skipped without a gap in the part numbers. tempDir
// ends with a separator.
QList<CutPart> cutParts(bool reEncode, bool CutOrMerge, const QString& InputFile,
                        const QList<TAudioRange>& CutList, double TotalDuration,
                        const QString& tempDir);

// cutParts, with the concat list of the parts written to FileList (error set when it cannot
// be written; no parts then). With no parts the list holds only its first line.
QList<CutPart> GenerateFFmpegConcatScript(bool reEncode, bool CutOrMerge, const QString& InputFile,
                                          const QList<TAudioRange>& CutList, double TotalDuration,
                                          const QString& TempDir, const QString& FileList,
                                          QString* error);

// The concat list naming the part files, UTF-8. A folder whose path holds a line break is
// named relative to the list (ffmpeg reads the list line by line).
QByteArray concatListText(const QStringList& partFiles, const QString& tempDir);
