/*
 * Builds, without running anything, the ffmpeg argument lists and file names for the cut
 * operations. A table of encoder options per format, looked up by lower-case extension, drives
 * every argument builder and decides which sources count as cuttable; an unknown extension yields
 * empty argument lists and no parts. For remove and merge, cutParts turns the cut list, or its
 * complement from keepList, into numbered part files with their argument lists.
 * GenerateFFmpegConcatScript then writes the concat list naming those parts, which the run built
 * by concatArguments reads. Second values are formatted independently of the locale, so ffmpeg
 * always sees a decimal point.
 */
#include "cutmodule/CutOperations.h"

#include "base/SafeFile.h"
#include "conversion/ConvertCommand.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {

// The encoder options per format: for the part and single-file runs, and for the concat run.
struct FormatArgs {
    // Lower-case extension with its dot; it is compared exactly with cutExtension's result, so
    // every entry must stay lower case.
    const char* ext;
    QStringList codec;  // after -map, before the output
    QStringList concat; // between the concat input and the output
};

// A function-local static, built once on first use and returned by reference, so the pointers
// formatOf hands out stay valid for the rest of the program.
const QList<FormatArgs>& formats() {
    static const QList<FormatArgs> all = {
        {".mp3",
         {"-c:a", "libmp3lame", "-b:a", "320k", "-ar", "44100", "-ac", "2"},
         {"-c:a", "libmp3lame", "-b:a", "320k"}},
        {".flac",
         {"-c:a", "flac", "-ar", "44100", "-ac", "2", "-sample_fmt", "s16"},
         {"-vn", "-sn", "-dn", "-map", "0:a:0", "-c:a", "flac", "-ar", "44100", "-ac", "2",
          "-sample_fmt", "s16"}},
        {".ogg",
         {"-c:a", "libvorbis", "-qscale:a", "5", "-ar", "44100", "-ac", "2"},
         {"-c:a", "libvorbis", "-qscale:a", "5"}},
        {".wma",
         {"-c:a", "wmav2", "-b:a", "192k", "-ar", "44100", "-ac", "2"},
         {"-c:a", "wmav2", "-b:a", "192k", "-ar", "44100", "-ac", "2"}},
        {".wav", {"-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2"}, {"-c:a", "pcm_s16le"}},
    };
    return all;
}

// A linear search over the table. It returns nullptr for any other extension, including the empty
// one cutExtension gives for a path without a suffix, and every builder below turns nullptr into
// an empty result.
const FormatArgs* formatOf(const QString& ext) {
    for (const FormatArgs& f : formats())
        if (ext == QLatin1String(f.ext))
            return &f;
    return nullptr;
}

// Stream copy keeps the MP3 frames as they are; only MP3 sources offer it.
bool copies(const QString& ext, bool copy) {
    return copy && ext == QLatin1String(".mp3");
}

QString fixed(double x, int decimals) {
    char buf[64];
    // %.*f takes its precision from decimals: 83.5 with 6 gives "83.500000", with 3 gives
    // "83.500".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    // snprintf follows LC_NUMERIC; the point is what ffmpeg reads.
    return QString::fromLatin1(buf).replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

// Six decimals give the part runs' -ss/-to positions to the microsecond.
QString SecToFfmpeg(double x) {
    return fixed(x, 6);
}

QString secondsText3(double x) {
    return fixed(x, 3);
}

QString FFConcatQuote(const QString& s) {
    QString q = s;
    // Each single quote becomes the four characters '\'' so that the whole string can sit inside
    // one pair of quotes; all other characters, backslashes included, pass unchanged.
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString cutExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    // suffix() is the text after the last dot, so "a.b.MP3" gives ".mp3"; a name without a dot
    // gives an empty string, which formatOf rejects.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

bool isCutSource(const QString& path) {
    return formatOf(cutExtension(path)) != nullptr;
}

// completeBaseName drops only the last suffix. With dir "/out/" and source "Song.MP3", Singles
// with cutNr 2 gives "/out/Song-SingleCut2.MP3", while Remove gives "/out/Song-cut.mp3".
QString cutOutputPath(CutOperation op, const QString& dir, const QString& source, int cutNr) {
    const QFileInfo fi(source);
    const QString base = fi.completeBaseName();
    switch (op) {
    case CutOperation::Singles:
        return dir + base + QStringLiteral("-SingleCut") + QString::number(cutNr) +
               (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix());
    case CutOperation::Remove:
        return dir + base + QStringLiteral("-cut") + cutExtension(source);
    case CutOperation::Merge:
        return dir + base + QStringLiteral("-merged") + cutExtension(source);
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

// Example with total 10 and cuts {5,8}, {2,4}: after sorting, the loop appends {0,2}, then {4,5},
// and the tail adds {8,10}. A cut starting at 0 adds nothing before it, because start is not above
// lastStop.
QList<TAudioRange> keepList(QList<TAudioRange> cuts, double total) {
    std::stable_sort(cuts.begin(), cuts.end(), [](const TAudioRange& a, const TAudioRange& b) {
        return a.StartSec < b.StartSec;
    });
    QList<TAudioRange> keep;
    double lastStop = 0.0;
    for (const TAudioRange& r : cuts) {
        // A cut that starts past the end is clamped to total, so no kept part can extend beyond
        // the title.
        const double start = std::min(r.StartSec, total);
        if (start > lastStop)
            keep.append({lastStop, start});
        // A cut inside an earlier one must not move the end back.
        lastStop = std::max(lastStop, std::min(r.StopSec, total));
    }
    // The remainder after the last cut; if a cut reaches total, nothing is added.
    if (total > lastStop)
        keep.append({lastStop, total});
    return keep;
}

QStringList partArguments(const QString& ext, const QString& source, double start, double stop,
                          const QString& partFile, bool copy) {
    // An unsupported extension gives an empty list, which the caller must not run.
    const FormatArgs* f = formatOf(ext);
    if (!f)
        return {};
    QStringList a = ffmpegInputOptions();
    const QStringList range = {QStringLiteral("-ss"), SecToFfmpeg(start), QStringLiteral("-to"),
                               SecToFfmpeg(stop)};
    // Copied frames are picked where the input is read: seeking on the output side would drop
    // the first frame, whose time lies before 0 by the encoder's delay.
    if (copies(ext, copy))
        a << range << QStringLiteral("-i") << source;
    else
        a << QStringLiteral("-i") << source << range;
    // Drops video, subtitle and data streams and maps only the first audio stream, so a cover
    // picture or a second audio track never reaches the part file.
    a << QStringLiteral("-vn") << QStringLiteral("-sn") << QStringLiteral("-dn")
      << QStringLiteral("-map") << QStringLiteral("0:a:0");
    if (copies(ext, copy))
        a << QStringLiteral("-c:a") << QStringLiteral("copy");
    else
        a << f->codec;
    a << partFile;
    return a;
}

// Unlike partArguments, this starts with -y so the target is overwritten, writes the range with
// three decimals and maps every audio stream (0:a) instead of only the first.
QStringList singleArguments(const QString& ext, const QString& source, double start, double stop,
                            const QString& target, bool copy) {
    const FormatArgs* f = formatOf(ext);
    if (!f)
        return {};
    QStringList a = {QStringLiteral("-y")};
    const QStringList range = {QStringLiteral("-ss"), secondsText3(start), QStringLiteral("-to"),
                               secondsText3(stop)};
    a << ffmpegInputOptions();
    if (copies(ext, copy))
        a << range << QStringLiteral("-i") << source;
    else
        a << QStringLiteral("-i") << source << range;
    a << QStringLiteral("-map") << QStringLiteral("0:a");
    if (copies(ext, copy))
        a << QStringLiteral("-c:a") << QStringLiteral("copy");
    else
        a << f->codec;
    a << target;
    return a;
}

QStringList concatArguments(const QString& ext, const QString& listFile, const QString& target,
                            bool copy) {
    const FormatArgs* f = formatOf(ext);
    if (!f)
        return {};
    // The list is our own and names only our part files; ffmpeg may read local files only.
    QStringList a = {QStringLiteral("-y"),
                     QStringLiteral("-protocol_whitelist"),
                     QStringLiteral("file"),
                     QStringLiteral("-f"),
                     QStringLiteral("concat"),
                     QStringLiteral("-safe"),
                     QStringLiteral("0"),
                     QStringLiteral("-i"),
                     listFile};
    if (copies(ext, copy))
        a << QStringLiteral("-c:a") << QStringLiteral("copy");
    else
        a << f->concat;
    a << target;
    return a;
}

// CutOrMerge true means remove: the kept complement from keepList. False means merge: the cuts in
// their given order, unsorted and unclamped. Stream copy is used when reEncode is false and the
// source is MP3.
QList<CutPart> cutParts(bool reEncode, bool CutOrMerge, const QString& InputFile,
                        const QList<TAudioRange>& CutList, double TotalDuration,
                        const QString& tempDir) {
    const QString ext = cutExtension(InputFile);
    QList<CutPart> parts;
    if (!formatOf(ext))
        return parts;
    const QList<TAudioRange> list = CutOrMerge ? keepList(CutList, TotalDuration) : CutList;
    for (const TAudioRange& r : list) {
        // A range of 0.01 s is skipped, while 0.02 s is kept, since the test is strictly below
        // MinSeg.
        if (r.StopSec - r.StartSec < MinSeg)
            continue;
        CutPart p;
        p.range = r;
        // Numbered from the parts already kept, so skipped ranges leave no gap: keeping three of
        // four ranges gives part0, part1, part2.
        p.file = tempDir + QStringLiteral("part%1").arg(parts.size()) + ext;
        p.args = partArguments(ext, InputFile, r.StartSec, r.StopSec, p.file, !reEncode);
        parts.append(p);
    }
    return parts;
}

QByteArray concatListText(const QStringList& partFiles, const QString& tempDir) {
    // A line break cannot be quoted in the line-based list, so in that case only bare file names
    // are written, resolved relative to the list's own folder.
    const bool relative =
        tempDir.contains(QLatin1Char('\n')) || tempDir.contains(QLatin1Char('\r'));
    QString text = QStringLiteral("ffconcat version 1.0\n");
    for (const QString& f : partFiles) {
        const QString name = relative ? QFileInfo(f).fileName() : f;
        text += QStringLiteral("file ") + FFConcatQuote(name) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QList<CutPart> GenerateFFmpegConcatScript(bool reEncode, bool CutOrMerge, const QString& InputFile,
                                          const QList<TAudioRange>& CutList, double TotalDuration,
                                          const QString& TempDir, const QString& FileList,
                                          QString* error) {
    QList<CutPart> parts =
        cutParts(reEncode, CutOrMerge, InputFile, CutList, TotalDuration, TempDir);
    QStringList files;
    for (const CutPart& p : parts)
        files << p.file;
    // If the list cannot be written, the parts are dropped, so the caller has nothing to run and
    // reads the reason from error.
    if (!safeWriteFile(FileList, concatListText(files, TempDir), error))
        parts.clear();
    return parts;
}
