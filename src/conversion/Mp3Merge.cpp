/*
 * Joins audio files into one MP3 with ffmpeg and then gives it a tag. mergeMp3Files keeps the
 * sources that exist and has ffmpeg write a part file beside the target, using the arguments from
 * mergeArguments. finishPart then moves that part file into place, and the merged playing time is
 * read from the result. writeMergedTag acts only on a result whose ok is set: it takes the tag of
 * one file, renames the title and clears the fields that belong to a single title.
 */
#include "conversion/Mp3Merge.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"
#include "tags/MpegInfo.h"
#include "tags/MpegTagFile.h"

#include <QDir>
#include <QFileInfo>

// The bitrate from ConvertSettings::read is replaced by the settings file's value, which falls
// back to "128" when the key is absent.
ConvertSettings mergeSettings(const QString& outputRate) {
    ConvertSettings s = ConvertSettings::read(outputRate);
    s.mp3Bitrate =
        iniString(SettingsKeys::kSettings, SettingsKeys::kMp3Bitrate, QStringLiteral("128"));
    return s;
}

QStringList mergeArguments(const QStringList& sources, const QString& destination,
                           const ConvertSettings& s) {
    // -y lets ffmpeg overwrite an existing part file. One ffmpegInput is added per source, in
    // order, so input index i in the graph is sources[i].
    QStringList a = {QStringLiteral("-y"), QStringLiteral("-hide_banner")};
    QString graph;
    for (int i = 0; i < sources.size(); ++i) {
        a << ffmpegInput(sources[i]);
        // Every part at the merge rate and in stereo: concat needs them alike, and a byte join
        // of files with tags or other rates is no valid MP3.
        graph += QStringLiteral("[%1:a:0]aresample=%2,aformat=channel_layouts=stereo[a%1];")
                     .arg(i)
                     .arg(s.sampRate);
    }
    // The concat filter takes its inputs as the labels in order. With three sources the graph ends
    // "[a0][a1][a2]concat=n=3:v=0:a=1[out]".
    for (int i = 0; i < sources.size(); ++i)
        graph += QStringLiteral("[a%1]").arg(i);
    graph += QStringLiteral("concat=n=%1:v=0:a=1[out]").arg(sources.size());
    // -map_metadata -1 writes no source tags into the output; writeMergedTag writes the tag later.
    a << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map")
      << QStringLiteral("[out]") << QStringLiteral("-map_metadata") << QStringLiteral("-1")
      << QStringLiteral("-ar") << s.sampRate << QStringLiteral("-codec:a")
      << QStringLiteral("libmp3lame");
    // vbrMp3 1 selects LAME's best VBR quality. Any other value uses the constant bitrate, so
    // "128" becomes "-b:a 128k".
    if (s.vbrMp3 == 1)
        a << QStringLiteral("-q:a") << QStringLiteral("0");
    else
        a << QStringLiteral("-b:a") << s.mp3Bitrate + QLatin1Char('k');
    // The format is named outright because destination is the part path, not the final name.
    a << QStringLiteral("-f") << QStringLiteral("mp3") << destination;
    return a;
}

MergeResult mergeMp3Files(const QStringList& sources, const QString& target,
                          const ConvertSettings& s, const QString& ffmpeg) {
    MergeResult r;
    r.target = target;
    for (const QString& src : sources)
        if (QFileInfo(src).isFile())
            r.merged << src;
    // When no source exists, ffmpeg is not run and ok stays false.
    if (r.merged.isEmpty()) {
        r.message = tx(Tx::MergeNoSources);
        return r;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString part = partPathBeside(target);
    const ToolRun run = runTool(ffmpeg, mergeArguments(r.merged, part, s));
    // A failed run and a failed move both remove the part file, so nothing is left beside the
    // target.
    if (!run.ok() || !finishPart(part, target)) {
        QFile::remove(part);
        r.message = tx(Tx::MergeFailed).arg(target);
        return r;
    }
    // A length that cannot be read leaves seconds at 0, but the merge still counts as done.
    TMpegInfo info;
    if (info.LoadFromFile(target) == MP3ERR_None)
        r.seconds = info.ExactDuration();
    r.ok = true;
    return r;
}

void writeMergedTag(MergeResult& r, const QString& tagSource) {
    if (!r.ok)
        return;
    // Without tagSource, the first merged file gives the tag.
    const QString from = tagSource.isEmpty() ? r.merged.value(0) : tagSource;
    TID3v2Tag tag;
    // A source without a tag (or not an MP3) leaves an empty one: the title is still set.
    if (tag.ReadFromFile(from) != MP3ERR_None)
        tag.Clear();
    tag.SetTitle(tx(Tx::MergedMp3File));
    for (TFrameIDs id : {IDv2_ARTIST, IDv2_ALBUM, IDv2_TRACK, IDv2_COMPOSER, IDv2_COPYRIGHT,
                         IDv2_BANDACCOMPANIMENT})
        tag.SetText(id, QString());
    tag.SetYear(QString());
    tag.SetStandardComment(QString());
    for (TID3v2Frame* f : tag.GetAllCommentFrames())
        tag.DeleteFrame(f);
    tag.SetGenre(QString());
    // A failed write leaves ok true; only tagWritten stays false, and message gives the reason.
    if (tag.WriteToFile(r.target) == MP3ERR_None)
        r.tagWritten = true;
    else
        r.message = tx(Tx::MergeTagNotWritten).arg(r.target, tag.LastError());
}
