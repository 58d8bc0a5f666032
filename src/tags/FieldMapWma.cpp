// The tag panel's fields in WMA attributes.
#include "tags/AsfTags.h"
#include "tags/TagFields.h"

namespace {

struct Key {
    const char* field;
    const char* name;
};

constexpr Key kKeys[] = {
    {"title", "Title"},
    {"artist", "WM/OriginalArtist"},
    {"albumartist", "WM/AlbumArtist"},
    {"album", "WM/AlbumTitle"},
    {"year", "WM/Year"},
    {"genre", "WM/GENRE"},
    {"track", "WM/TrackNumber"},
    {"comment", "Description"},
    {"composer", "Author"},
    {"copyright", "Copyright"},
};

QString loadError(const QString& path, int code) {
    return QStringLiteral("can't load %1. (code %2)").arg(path).arg(code);
}

} // namespace

namespace tagfields {

bool readWma(const QString& path, TagFieldSet* out, QString* error) {
    TWMATag tag;
    const int code = tag.LoadFromFile(path);
    if (code != TWMATag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    out->format = QStringLiteral("wma");
    for (const Key& k : kKeys) {
        const QString v = tag.ReadFrameByNameAsText(QString::fromLatin1(k.name));
        if (!v.isEmpty())
            out->fields.insert(QString::fromLatin1(k.field), v);
    }
    for (int i = 0; i < tag.CoverArtCount(); ++i) {
        TagPicture p;
        if (tag.GetCoverArtFromFrame(tag.GetFrameIndexOfCoverArtIndex(i), &p.data, &p.mime, &p.type,
                                     &p.description))
            out->pictures.append(p);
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
    for (const Key& k : kKeys) {
        const auto it = req.set.constFind(QString::fromLatin1(k.field));
        if (it != req.set.constEnd())
            tag.SetTextFrameText(QString::fromLatin1(k.name), it.value());
    }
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
