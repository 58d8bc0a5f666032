/*
 * Copies the tags and first picture of a converted file's source into the target. transferTags
 * accepts only pairs whose trimmed, lower-cased extensions are both in its tagged list. It loads a
 * FLAC source once up front so that a load failure comes back with its code, then reads the
 * source's field set. For MP3 to MP3 and FLAC to FLAC the whole tag is copied. Every other pair
 * goes through a record of all panel fields and one of the per-format writers. Each writer loads
 * the target's own tag, drops its pictures, sets the fields and saves, with any error text ending
 * up in the result.
 */
#include "tags/TagTransfer.h"

#include "tags/AsfTags.h"
#include "tags/CoverArt.h"
#include "tags/FieldKeys.h"
#include "tags/FlacMeta.h"
#include "tags/MpegTagFile.h"
#include "tags/OggComments.h"

#include <QFileInfo>

namespace {

// Trimming comes first so that a path with trailing blanks still yields its suffix; "Song.MP3 "
// gives "mp3".
QString extOf(const QString& path) {
    return QFileInfo(path.trimmed()).suffix().toLower();
}

// The ten fields of the source, each present (an empty one clears the target's field).
QMap<QString, QString> recordOf(const TagFieldSet& set) {
    // Every key from tagFieldKeys is inserted, and value() yields an empty string for a key the
    // source lacks, so the writers overwrite each target field rather than keeping the old one.
    QMap<QString, QString> r;
    for (const QString& key : tagFieldKeys())
        r.insert(key, set.fields.value(key));
    return r;
}

bool writeMp3(const QString& target, const QMap<QString, QString>& r, const TagPicture& pic,
              QString* error) {
    // Looks up a record entry by its Latin-1 key name; a missing key gives an empty text.
    const auto v = [&](const char* key) { return r.value(QString::fromLatin1(key)); };
    TID3v2Tag tag;
    // The target's existing tag is the starting point, so frames that the ten setters and the
    // picture step below do not touch are kept.
    tag.ReadFromFile(target);
    tag.SetTitle(v("title"));
    tag.SetAlbum(v("album"));
    tag.SetArtist(v("artist"));
    // The album artist has no setter of its own here and is stored as the band/accompaniment text
    // frame.
    tag.SetText(IDv2_BANDACCOMPANIMENT, v("albumartist"));
    tag.SetComposer(v("composer"));
    tag.SetGenre(v("genre"));
    tag.SetYear(v("year"));
    tag.SetTrack(v("track"));
    tag.SetStandardComment(v("comment"));
    tag.SetCopyright(v("copyright"));
    // All existing picture frames go, so the target ends up with the one frame added below,
    // carrying the source's first picture or empty data.
    for (TID3v2Frame* f : tag.GetAllPictureFrames())
        tag.DeleteFrame(f);
    // The frame is written even without picture data, as converted files always had it.
    if (TID3v2Frame* f = tag.AddFrame(IDv2_PICTURE)) {
        // Picture type 0 with the description "FrontCover"; pic.data may be empty when the source
        // had no picture.
        f->SetPicture(QStringLiteral("image/jpeg"), 0, QStringLiteral("FrontCover"), pic.data);
        f->SetFlagGroupingIdentity(false);
    }
    if (tag.WriteToFile(target) != MP3ERR_None) {
        *error = tag.LastError();
        return false;
    }
    return true;
}

// Message with the file and the library's code, for example "a.flac: the tag could not be read
// (code 3)".
QString readError(const QString& target, int code) {
    return QStringLiteral("%1: the tag could not be read (code %2)").arg(target).arg(code);
}
QString saveError(const QString& target, int code) {
    return QStringLiteral("%1: the tag could not be saved (code %2)").arg(target).arg(code);
}

bool writeFlac(const QString& target, const QMap<QString, QString>& r, const TagPicture& pic,
               QString* error) {
    TFlacTag tag;
    // A target that cannot be loaded is left untouched and the load code is reported.
    int code = tag.LoadFromFile(target, true);
    if (code != TFlacTag::kOk) {
        *error = readError(target, code);
        return false;
    }
    // Cover arts are cleared even when the source has no picture, so the target loses its old
    // cover in that case.
    tag.DeleteAllCoverArts();
    if (!pic.data.isEmpty()) {
        TFlacTagCoverArtInfo info;
        info.PictureType = 0;
        info.MIMEType = QStringLiteral("image/jpg");
        int w = 0, h = 0;
        // Width and height are filled only when the JPEG header can be measured; otherwise they
        // keep the info's default values.
        if (coverart::jpegSize(pic.data, &w, &h)) {
            info.Width = uint32_t(w);
            info.Height = uint32_t(h);
        }
        tag.SetCoverArt(tag.AddMetaDataCoverArt(nullptr, 0), pic.data, info);
    }
    // The field keys for FLAC differ from the record's names; flacKeys supplies that mapping, and
    // the Ogg and WMA writers below do the same with their own key lists.
    tagfields::writeFields(tag, tagfields::flacKeys(), r);
    code = tag.SaveToFile(target, true);
    if (code != TFlacTag::kOk) {
        *error = saveError(target, code);
        return false;
    }
    return true;
}

// Serves both Ogg Vorbis and Opus targets through the one Opus/Vorbis comment tag type.
bool writeOgg(const QString& target, const QMap<QString, QString>& r, const TagPicture& pic,
              QString* error) {
    TOpusTag tag;
    int code = tag.LoadFromFile(target);
    if (code != TOpusTag::kOk) {
        *error = readError(target, code);
        return false;
    }
    tag.DeleteAllCoverArts();
    if (!pic.data.isEmpty()) {
        TOpusVorbisCoverArtInfo info;
        // Picture type 3 with zero dimensions and colour data, and a fixed description text.
        info.PictureType = 3;
        info.MIMEType = QStringLiteral("image/jpeg");
        info.Description = QStringLiteral("Description of cover art");
        info.Width = info.Height = info.ColorDepth = info.NoOfColors = 0;
        tag.AddCoverArtFrame(pic.data, info);
    }
    tagfields::writeFields(tag, tagfields::oggKeys(), r);
    code = tag.SaveToFile(target);
    if (code != TOpusTag::kOk) {
        *error = saveError(target, code);
        return false;
    }
    return true;
}

// The picture keeps its own MIME type, type and description: without a MIME type other
// programs do not show it.
bool writeWma(const QString& target, const QMap<QString, QString>& r, const TagPicture& pic,
              QString* error) {
    // Only the first of the source's pictures is written, as for the other formats.
    TWMATag tag;
    int code = tag.LoadFromFile(target);
    if (code != TWMATag::kOk) {
        *error = readError(target, code);
        return false;
    }
    tag.DeleteAllCoverArts();
    if (!pic.data.isEmpty())
        tag.AddCoverArtFrame(pic.data, pic.mime, pic.type, pic.description);
    tagfields::writeFields(tag, tagfields::wmaKeys(), r);
    code = tag.SaveToFile(target);
    if (code != TWMATag::kOk) {
        *error = saveError(target, code);
        return false;
    }
    return true;
}

// Same-format targets get the source's whole tag, fields the panel does not show included.
bool copyWholeTag(const QString& from, const QString& in, const QString& out,
                  TagTransferResult* res) {
    // Returns true whenever it handled the format, even when writing failed, so the caller does
    // not fall back to the field-by-field path. It returns false for Ogg, Opus and WMA, which then
    // use that path.
    if (from == QLatin1String("mp3")) {
        TID3v2Tag source;
        source.ReadFromFile(in);
        res->written = source.WriteToFile(out) == MP3ERR_None;
        if (!res->written)
            res->error = source.LastError();
        return true;
    }
    if (from == QLatin1String("flac")) {
        TFlacTag source;
        const int loaded = source.LoadFromFile(in, true);
        // A load failure skips saving and its code is carried on, so it is reported through the
        // save message.
        const int saved = loaded == TFlacTag::kOk ? source.SaveToFile(out, true) : loaded;
        res->written = saved == TFlacTag::kOk;
        if (!res->written)
            res->error = saveError(out, saved);
        return true;
    }
    return false;
}

} // namespace

// A pair that is not tagged returns with written false, loadFailed false and an empty error, which
// callers treat as nothing to do.
TagTransferResult transferTags(const QString& inputFile, const QString& outputFile) {
    TagTransferResult res;
    const QString from = extOf(inputFile);
    // A WAV source or target has no tags to carry: nothing is written and nothing failed.
    static const QStringList tagged = {QStringLiteral("mp3"), QStringLiteral("flac"),
                                       QStringLiteral("ogg"), QStringLiteral("opus"),
                                       QStringLiteral("wma")};
    if (!tagged.contains(from) || !tagged.contains(extOf(outputFile)))
        return res;
    // Only FLAC sources get this early load, which is what sets loadFailed and loadCode; other
    // sources fail, if at all, in readTagFieldSet below.
    if (from == QLatin1String("flac")) {
        TFlacTag source;
        const int code = source.LoadFromFile(inputFile, true);
        if (code != TFlacTag::kOk) {
            res.loadFailed = true;
            res.loadCode = code;
            res.error = transferLoadErrorText(code);
            return res;
        }
    }
    // res.source is filled here and returned to the panel even when a later write fails.
    if (!readTagFieldSet(inputFile, &res.source, &res.error))
        return res;
    const QString to = extOf(outputFile);
    if (to == from && copyWholeTag(from, inputFile, outputFile, &res))
        return res;
    const QMap<QString, QString> record = recordOf(res.source);
    // With no pictures, value(0) gives an empty TagPicture: the MP3 writer still adds an empty
    // picture frame, while the others add none.
    const TagPicture pic = res.source.pictures.value(0);
    if (to == QLatin1String("mp3"))
        res.written = writeMp3(outputFile, record, pic, &res.error);
    else if (to == QLatin1String("flac"))
        res.written = writeFlac(outputFile, record, pic, &res.error);
    else if (to == QLatin1String("ogg") || to == QLatin1String("opus"))
        res.written = writeOgg(outputFile, record, pic, &res.error);
    else if (to == QLatin1String("wma"))
        res.written = writeWma(outputFile, record, pic, &res.error);
    return res;
}

// Reduces the full result to whether the target's tags were written, dropping the error text.
bool TagsUebertragen(const QString& inputFile, const QString& outputFile) {
    return transferTags(inputFile, outputFile).written;
}

QString transferLoadErrorText(int code) {
    return QStringLiteral("Error while loading tag, error code: ") + QString::number(code);
}
