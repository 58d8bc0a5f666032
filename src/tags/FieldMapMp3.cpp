// The tag panel's fields on MP3 files: which ID3v2 frame holds each field, read and
// written the way the panel's save does, plus the MPEG information for length and bitrate.
#include "base/RegularFile.h"
#include "tags/MpegTagFile.h"
#include "tags/TagFields.h"
#include "tags/TagIo.h"

#include <QFile>

namespace {

bool openFailed(TMP3Error r) {
    return r == MP3ERR_NoFile || r == MP3ERR_FOpenR;
}

QMap<QString, QString> panelFields(const TID3v2Tag& tag) {
    QMap<QString, QString> f;
    f.insert(QStringLiteral("title"), tag.GetTitle());
    f.insert(QStringLiteral("artist"), tag.GetArtist());
    f.insert(QStringLiteral("albumartist"), tag.GetText(IDv2_BANDACCOMPANIMENT));
    f.insert(QStringLiteral("album"), tag.GetAlbum());
    f.insert(QStringLiteral("year"), tag.GetYear());
    f.insert(QStringLiteral("track"), tag.GetTrack());
    f.insert(QStringLiteral("genre"), tag.GetGenre());
    f.insert(QStringLiteral("comment"), tag.GetStandardComment());
    f.insert(QStringLiteral("composer"), tag.GetComposer());
    f.insert(QStringLiteral("copyright"), tag.GetCopyright());
    return f;
}

// The panel's fields with their setters, in the order new frames are appended.
struct FieldSetter {
    const char* key;
    void (*set)(TID3v2Tag&, const QString&);
};
const FieldSetter kSetters[] = {
    {"title", [](TID3v2Tag& t, const QString& v) { t.SetTitle(v); }},
    {"artist", [](TID3v2Tag& t, const QString& v) { t.SetArtist(v); }},
    {"album", [](TID3v2Tag& t, const QString& v) { t.SetAlbum(v); }},
    {"comment", [](TID3v2Tag& t, const QString& v) { t.SetStandardComment(v); }},
    {"genre", [](TID3v2Tag& t, const QString& v) { t.SetGenre(v); }},
    {"track", [](TID3v2Tag& t, const QString& v) { t.SetTrack(v); }},
    {"year", [](TID3v2Tag& t, const QString& v) { t.SetYear(v); }},
    {"composer", [](TID3v2Tag& t, const QString& v) { t.SetComposer(v); }},
    {"copyright", [](TID3v2Tag& t, const QString& v) { t.SetCopyright(v); }},
    {"albumartist", [](TID3v2Tag& t, const QString& v) { t.SetText(IDv2_BANDACCOMPANIMENT, v); }},
};

// The new picture takes the place of the first picture frame, so that it is the one shown;
// other pictures of the same type go, the rest stay.
void placeCover(TID3v2Tag& tag, const TagPicture& cover) {
    const QList<TID3v2Frame*> pictures = tag.GetAllPictureFrames();
    const int at = pictures.isEmpty() ? -1 : tag.IndexOfFrame(pictures.first());
    TID3v2Frame* frame = tag.InsertFrame(at, IDv2_PICTURE);
    for (TID3v2Frame* old : pictures) {
        QString mime, description;
        uint8_t type = 0;
        QByteArray bytes;
        old->GetPicture(&mime, &type, &description, &bytes);
        if (old == pictures.first() || type == cover.type)
            tag.DeleteFrame(old);
    }
    frame->SetPicture(cover.mime, uint8_t(qBound(0, cover.type, 255)), cover.description,
                      cover.data);
}

} // namespace

namespace tagfields {

bool readMp3(const QString& path, TagFieldSet* out, QString* error) {
    // One open for the tag and the frame search.
    QFile file(path);
    if (!regularfile::open(file, path, error)) {
        return false;
    }
    // Every read below goes to the descriptor at its offset; the size is asked once.
    tagio::PositionalReader reader(file);
    TID3v2Tag tag;
    tag.ReadFromStream(reader);
    out->format = QStringLiteral("mp3");
    out->fields = panelFields(tag);
    out->pictures.clear();
    // The tag is thrown away after this, so its pictures are handed over, not copied.
    for (TID3v2Frame* f : tag.GetAllPictureFrames()) {
        TagPicture p;
        uint8_t type = 0;
        if (!f->TakePicture(&p.mime, &type, &p.description, &p.data))
            continue;
        p.type = type;
        out->pictures.append(std::move(p));
    }
    // The audio follows the tag: the scan starts there rather than reading the pictures
    // again. A tag whose size leads nowhere near a frame gets the scan from the start.
    TMpegInfo info;
    const qint64 tagEnd = tag.Exists() ? qint64(tag.TagSize()) : 0;
    if (tagEnd > 0 && tagEnd < reader.size())
        info.LoadFromStream(reader, tagEnd);
    if (!info.Valid())
        info.LoadFromStream(reader, 0);
    out->durationSeconds = info.Valid() ? info.ExactDuration() : 0;
    out->bitrateKbps = info.Valid() ? info.Bitrate() : 0;
    out->vbr = info.Valid() && info.Vbr();
    return true;
}

bool writeMp3(const QString& path, const TagWriteRequest& req, QString* error) {
    TID3v2Tag tag;
    const TMP3Error r = tag.ReadFromFile(path);
    if (openFailed(r)) {
        if (error)
            *error = tag.LastError();
        return false;
    }
    // Only fields whose text differs from what the panel shows are set, so that every other
    // frame (a full date, a numeric genre, a comment's language) stays byte for byte.
    const QMap<QString, QString> shown = panelFields(tag);
    for (const FieldSetter& f : kSetters) {
        const QString key = QLatin1String(f.key);
        if (req.set.contains(key) && req.set.value(key) != shown.value(key))
            f.set(tag, req.set.value(key));
    }
    if (req.removeCover)
        for (TID3v2Frame* p : tag.GetAllPictureFrames())
            tag.DeleteFrame(p);
    if (req.cover)
        placeCover(tag, *req.cover);
    if (tag.WriteToFile(path) != MP3ERR_None) {
        if (error)
            *error = tag.LastError().isEmpty() ? path + QStringLiteral(": tag not written")
                                               : tag.LastError();
        return false;
    }
    return true;
}

} // namespace tagfields
