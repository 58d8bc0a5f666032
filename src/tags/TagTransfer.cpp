#include "tags/TagTransfer.h"

#include "tags/AsfTags.h"
#include "tags/CoverArt.h"
#include "tags/FlacMeta.h"
#include "tags/MpegTagFile.h"
#include "tags/OggComments.h"

#include <QFileInfo>

namespace {

// The ten texts carried over, in the order the targets set them.
struct Record {
    QString title, album, artist, albumArtist, composer, genre, year, track, comment, copyright;
};

Record recordOf(const TagFieldSet& set) {
    const auto v = [&](const char* key) { return set.fields.value(QString::fromLatin1(key)); };
    return {v("title"), v("album"), v("artist"), v("albumartist"), v("composer"),
            v("genre"), v("year"),  v("track"),  v("comment"),     v("copyright")};
}

struct Picture {
    QByteArray data;
    QString mime;
    int type = 0;
    QString description;
};

QString extOf(const QString& path) {
    return QFileInfo(path.trimmed()).suffix().toLower();
}

// Sets the record under the target's names, in the record's order.
template <typename Tag> void setNamed(Tag& tag, const Record& r, const char* const names[10]) {
    const QString* values[10] = {&r.title, &r.album, &r.artist, &r.albumArtist, &r.composer,
                                 &r.genre, &r.year,  &r.track,  &r.comment,     &r.copyright};
    for (int i = 0; i < 10; ++i)
        tag.SetTextFrameText(QString::fromLatin1(names[i]), *values[i]);
}

constexpr const char* kFlacNames[10] = {
    "TITLE", "ALBUM", "ARTIST",      "lead Artist", "COMPOSER",
    "GENRE", "DATE",  "TRACKNUMBER", "COMMENT",     "Recording Studio or Location"};
constexpr const char* kOggNames[10] = {"TITLE", "ALBUM", "ARTIST", "OriginalArtist", "COMPOSER",
                                       "GENRE", "YEAR",  "TRACK",  "description",    "COPYRIGHT"};
constexpr const char* kWmaNames[10] = {
    "Title",    "WM/AlbumTitle", "WM/OriginalArtist", "WM/AlbumArtist", "Author",
    "WM/GENRE", "WM/Year",       "WM/TrackNumber",    "Description",    "Copyright"};

bool writeMp3(const QString& target, const Record& r, const Picture& pic, QString* error) {
    TID3v2Tag tag;
    tag.ReadFromFile(target);
    tag.SetTitle(r.title);
    tag.SetAlbum(r.album);
    tag.SetArtist(r.artist);
    tag.SetText(IDv2_BANDACCOMPANIMENT, r.albumArtist);
    tag.SetComposer(r.composer);
    tag.SetGenre(r.genre);
    tag.SetYear(r.year);
    tag.SetTrack(r.track);
    tag.SetStandardComment(r.comment);
    tag.SetCopyright(r.copyright);
    for (TID3v2Frame* f : tag.GetAllPictureFrames())
        tag.DeleteFrame(f);
    // The frame is written even without picture data, as converted files always had it.
    if (TID3v2Frame* f = tag.AddFrame(IDv2_PICTURE)) {
        f->SetPicture(QStringLiteral("image/jpeg"), 0, QStringLiteral("FrontCover"), pic.data);
        f->SetFlagGroupingIdentity(false);
    }
    if (tag.WriteToFile(target) != MP3ERR_None) {
        *error = tag.LastError();
        return false;
    }
    return true;
}

bool writeFlac(const QString& target, const Record& r, const Picture& pic, QString* error) {
    TFlacTag tag;
    int code = tag.LoadFromFile(target, true);
    if (code != TFlacTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be read (code %2)").arg(target).arg(code);
        return false;
    }
    tag.DeleteAllCoverArts();
    if (!pic.data.isEmpty()) {
        TFlacTagCoverArtInfo info;
        info.PictureType = 0;
        info.MIMEType = QStringLiteral("image/jpg");
        int w = 0, h = 0;
        if (coverart::jpegSize(pic.data, &w, &h)) {
            info.Width = uint32_t(w);
            info.Height = uint32_t(h);
        }
        tag.SetCoverArt(tag.AddMetaDataCoverArt(nullptr, 0), pic.data, info);
    }
    setNamed(tag, r, kFlacNames);
    code = tag.SaveToFile(target, true);
    if (code != TFlacTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be saved (code %2)").arg(target).arg(code);
        return false;
    }
    return true;
}

bool writeOgg(const QString& target, const Record& r, const Picture& pic, QString* error) {
    TOpusTag tag;
    int code = tag.LoadFromFile(target);
    if (code != TOpusTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be read (code %2)").arg(target).arg(code);
        return false;
    }
    tag.DeleteAllCoverArts();
    if (!pic.data.isEmpty()) {
        TOpusVorbisCoverArtInfo info;
        info.PictureType = 3;
        info.MIMEType = QStringLiteral("image/jpeg");
        info.Description = QStringLiteral("Description of cover art");
        info.Width = info.Height = info.ColorDepth = info.NoOfColors = 0;
        tag.AddCoverArtFrame(pic.data, info);
    }
    setNamed(tag, r, kOggNames);
    code = tag.SaveToFile(target);
    if (code != TOpusTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be saved (code %2)").arg(target).arg(code);
        return false;
    }
    return true;
}

bool writeWma(const QString& target, const Record& r, const Picture& pic, QString* error) {
    TWMATag tag;
    int code = tag.LoadFromFile(target);
    if (code != TWMATag::kOk) {
        *error = QStringLiteral("%1: the tag could not be read (code %2)").arg(target).arg(code);
        return false;
    }
    tag.DeleteAllCoverArts();
    if (!pic.data.isEmpty())
        tag.AddCoverArtFrame(pic.data, pic.mime, pic.type, pic.description);
    setNamed(tag, r, kWmaNames);
    code = tag.SaveToFile(target);
    if (code != TWMATag::kOk) {
        *error = QStringLiteral("%1: the tag could not be saved (code %2)").arg(target).arg(code);
        return false;
    }
    return true;
}

void fromFlac(const QString& in, const QString& out, TagTransferResult* res) {
    TFlacTag source;
    const int code = source.LoadFromFile(in, true);
    if (code != TFlacTag::kOk) {
        res->loadFailed = true;
        res->loadCode = code;
        res->error = transferLoadErrorText(code);
        return;
    }
    readTagFieldSet(in, &res->source, nullptr);
    const Record r = recordOf(res->source);
    Picture pic;
    if (source.CoverArtCount() > 0) {
        TFlacTagCoverArtInfo info;
        source.GetCoverArt(0, &pic.data, &info);
    }
    const QString to = extOf(out);
    if (to == QLatin1String("mp3")) {
        res->written = writeMp3(out, r, pic, &res->error);
    } else if (to == QLatin1String("wma")) {
        // The picture goes over without a MIME type or description.
        res->written = writeWma(out, r, pic, &res->error);
    } else if (to == QLatin1String("ogg")) {
        res->written = writeOgg(out, r, pic, &res->error);
    } else if (to == QLatin1String("flac")) {
        // Every comment and picture of the source, as they are.
        const int saved = source.SaveToFile(out, true);
        res->written = saved == TFlacTag::kOk;
        if (!res->written)
            res->error =
                QStringLiteral("%1: the tag could not be saved (code %2)").arg(out).arg(saved);
    }
}

void fromMp3(const QString& in, const QString& out, TagTransferResult* res) {
    readTagFieldSet(in, &res->source, nullptr);
    const Record r = recordOf(res->source);
    TID3v2Tag source;
    source.ReadFromFile(in);
    const QString to = extOf(out);
    if (to == QLatin1String("mp3")) {
        // The whole tag, frames the panel does not show included.
        res->written = source.WriteToFile(out) == MP3ERR_None;
        if (!res->written)
            res->error = source.LastError();
        return;
    }
    Picture pic;
    const QList<TID3v2Frame*> pictures = source.GetAllPictureFrames();
    if (!pictures.isEmpty()) {
        uint8_t type = 0;
        pictures.first()->GetPicture(&pic.mime, &type, &pic.description, &pic.data);
        pic.type = type;
    }
    if (to == QLatin1String("ogg") || to == QLatin1String("opus"))
        res->written = writeOgg(out, r, pic, &res->error);
    else if (to == QLatin1String("flac"))
        res->written = writeFlac(out, r, pic, &res->error);
    else if (to == QLatin1String("wma"))
        res->written = writeWma(out, r, pic, &res->error);
}

} // namespace

TagTransferResult transferTags(const QString& inputFile, const QString& outputFile) {
    TagTransferResult res;
    const QString from = extOf(inputFile);
    if (from == QLatin1String("flac"))
        fromFlac(inputFile, outputFile, &res);
    else if (from == QLatin1String("mp3"))
        fromMp3(inputFile, outputFile, &res);
    return res;
}

bool TagsUebertragen(const QString& inputFile, const QString& outputFile) {
    return transferTags(inputFile, outputFile).written;
}

QString transferLoadErrorText(int code) {
    return QStringLiteral("Error while loading tag, error code: ") + QString::number(code);
}
