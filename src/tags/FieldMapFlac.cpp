// The tag panel's fields in FLAC Vorbis comments.
#include "tags/FieldKeys.h"
#include "tags/FlacMeta.h"
#include "tags/TagFields.h"

#include <cmath>

namespace {

// Names are matched without regard to case and written in upper case.
constexpr FieldKey kKeys[] = {
    {"title", "TITLE"},
    {"artist", "ARTIST"},
    {"albumartist", "ALBUMARTIST", {"Lead Artist"}},
    {"album", "ALBUM"},
    {"genre", "GENRE"},
    {"year", "DATE"},
    {"track", "TRACKNUMBER"},
    // ffmpeg writes the comment as DESCRIPTION and shows that one when both are there.
    {"comment", "COMMENT", {"DESCRIPTION"}},
    {"composer", "COMPOSER"},
    {"copyright", "COPYRIGHT", {"Recording Studio or Location"}},
};

} // namespace

namespace tagfields {

FieldKeys flacKeys() {
    return kKeys;
}

bool readFlac(const QString& path, TagFieldSet* out, QString* error) {
    TFlacTag tag;
    const int code = tag.LoadFromFile(path, true);
    if (code != TFlacTag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    out->format = QStringLiteral("flac");
    readFields(tag, kKeys, &out->fields);
    // The tag is thrown away after this, so its pictures are handed over, not copied.
    for (int i = 0; i < tag.CoverArtCount(); ++i) {
        QByteArray data;
        TFlacTagCoverArtInfo info;
        if (tag.TakeCoverArt(i, &data, &info))
            out->pictures.append(panelPicture(info, std::move(data)));
    }
    out->durationSeconds = tag.GetPlaytime();
    out->bitrateKbps = int(tag.FBitrate);
    return true;
}

bool writeFlac(const QString& path, const TagWriteRequest& req, QString* error) {
    TFlacTag tag;
    const int code = tag.LoadFromFile(path, true);
    if (code != TFlacTag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    writeFields(tag, kKeys, req.set);
    if (req.removeCover || req.cover)
        tag.DeleteAllCoverArts();
    if (req.cover) {
        TFlacTagCoverArtInfo info;
        info.PictureType = uint32_t(req.cover->type);
        info.MIMEType = req.cover->mime;
        info.Description = req.cover->description;
        tag.SetCoverArt(tag.AddMetaDataCoverArt(nullptr, 0), req.cover->data, info);
    }
    const int saved = tag.SaveToFile(path, true);
    if (saved != TFlacTag::kOk) {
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
