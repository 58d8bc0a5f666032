// The tag panel's fields in FLAC Vorbis comments.
#include "tags/FlacMeta.h"
#include "tags/TagFields.h"

#include <cmath>

namespace {

struct Key {
    const char* field;
    const char* read;
    const char* write;
};

// Names are matched without regard to case; composer is read as "Composer" and written as
// "COMPOSER", which is the same comment.
constexpr Key kKeys[] = {
    {"title", "TITLE", "TITLE"},
    {"artist", "ARTIST", "ARTIST"},
    {"albumartist", "Lead Artist", "Lead Artist"},
    {"album", "ALBUM", "ALBUM"},
    {"genre", "GENRE", "GENRE"},
    {"year", "DATE", "DATE"},
    {"track", "TRACKNUMBER", "TRACKNUMBER"},
    {"comment", "COMMENT", "COMMENT"},
    {"composer", "Composer", "COMPOSER"},
    {"copyright", "Recording Studio or Location", "Recording Studio or Location"},
};

QString loadError(const QString& path, int code) {
    return QStringLiteral("can't load %1. (code %2)").arg(path).arg(code);
}

} // namespace

namespace tagfields {

bool readFlac(const QString& path, TagFieldSet* out, QString* error) {
    TFlacTag tag;
    const int code = tag.LoadFromFile(path, true);
    if (code != TFlacTag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    out->format = QStringLiteral("flac");
    for (const Key& k : kKeys) {
        const QString v = tag.ReadFrameByNameAsText(QString::fromLatin1(k.read));
        if (!v.isEmpty())
            out->fields.insert(QString::fromLatin1(k.field), v);
    }
    for (int i = 0; i < tag.CoverArtCount(); ++i) {
        TagPicture p;
        TFlacTagCoverArtInfo info;
        if (!tag.GetCoverArt(i, &p.data, &info))
            continue;
        p.mime = info.MIMEType;
        p.type = int(info.PictureType);
        p.description = info.Description;
        out->pictures.append(p);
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
    for (const Key& k : kKeys) {
        const auto it = req.set.constFind(QString::fromLatin1(k.field));
        if (it != req.set.constEnd())
            tag.SetTextFrameText(QString::fromLatin1(k.write), it.value());
    }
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
