// The tag panel's fields in WMA attributes.
#include "tags/AsfTags.h"
#include "tags/FieldKeys.h"
#include "tags/TagFields.h"

namespace {

// "Author" is every player's artist. Earlier versions wrote the artist as
// "WM/OriginalArtist" and the composer as "Author"; the composer's old key cannot be read
// back, it is the artist's now. ffmpeg writes the year as "date".
constexpr FieldKey kKeys[] = {
    {"title", "Title"},
    {"artist", "Author", {"WM/OriginalArtist"}},
    {"albumartist", "WM/AlbumArtist"},
    {"album", "WM/AlbumTitle"},
    {"year", "WM/Year", {"date"}},
    {"genre", "WM/Genre"},
    {"track", "WM/TrackNumber"},
    {"comment", "Description"},
    {"composer", "WM/Composer"},
    {"copyright", "Copyright"},
};

} // namespace

namespace tagfields {

FieldKeys wmaKeys() {
    return kKeys;
}

bool readWma(const QString& path, TagFieldSet* out, QString* error) {
    TWMATag tag;
    const int code = tag.LoadFromFile(path, TWMATag::LoadMode::ReadOnly);
    if (code != TWMATag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    out->format = QStringLiteral("wma");
    readFields(tag, kKeys, &out->fields);
    // The tag is thrown away after this, so its pictures are handed over, not copied. Taking
    // one leaves its frame in place, so the cover indexes stay.
    for (int i = 0; i < tag.CoverArtCount(); ++i) {
        TagPicture p;
        if (tag.TakeCoverArtFromFrame(tag.GetFrameIndexOfCoverArtIndex(i), &p.data, &p.mime,
                                      &p.type, &p.description))
            out->pictures.append(std::move(p));
    }
    out->durationSeconds = tag.DurationSeconds();
    out->bitrateKbps = tag.GetBitRate();
    return true;
}

bool writeWma(const QString& path, const TagWriteRequest& req, QString* error) {
    TWMATag tag;
    const int code = tag.LoadFromFile(path);
    if (code != TWMATag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    writeFields(tag, kKeys, req.set);
    if (req.removeCover || req.cover)
        tag.DeleteAllCoverArts();
    if (req.cover)
        tag.AddCoverArtFrame(req.cover->data, req.cover->mime, req.cover->type,
                             req.cover->description);
    const int saved = tag.SaveToFile(path);
    if (saved != TWMATag::kOk) {
        if (error)
            *error = !tag.LastError().isEmpty()
                         ? tag.LastError()
                         : QStringLiteral("%1: the tag could not be saved (code %2)")
                               .arg(path)
                               .arg(saved);
        return false;
    }
    return true;
}

} // namespace tagfields
