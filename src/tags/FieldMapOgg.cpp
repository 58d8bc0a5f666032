// The tag panel's fields in Ogg Vorbis and Opus comments.
#include "base/RegularFile.h"
#include "tags/FieldKeys.h"
#include "tags/OggComments.h"
#include "tags/TagFields.h"
#include "tags/TagIo.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

// The second key of each pair is what earlier versions wrote; ffmpeg writes the comment as
// DESCRIPTION and shows that one when both are there.
constexpr FieldKey kKeys[] = {
    {"title", "TITLE"},
    {"artist", "ARTIST"},
    {"albumartist", "ALBUMARTIST", {"OriginalArtist"}},
    {"album", "ALBUM"},
    {"genre", "GENRE"},
    {"year", "DATE", {"YEAR"}},
    {"track", "TRACKNUMBER", {"TRACK"}},
    {"comment", "COMMENT", {"DESCRIPTION"}},
    {"composer", "COMPOSER"},
    {"copyright", "COPYRIGHT"},
};

} // namespace

namespace tagfields {

FieldKeys oggKeys() {
    return kKeys;
}

// The tag is loaded from the same open QFile, which later gives the play time and the file size. A
// failed open is reported with TOpusTag::kCannotOpen.
bool readOgg(const QString& path, TagFieldSet* out, QString* error) {
    TOpusTag tag;
    QFile f(path);
    if (!regularfile::open(f, path)) {
        if (error)
            *error = loadError(path, TOpusTag::kCannotOpen);
        return false;
    }
    const int code = tag.LoadFromStream(f);
    if (code != TOpusTag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    // The format comes from the name's suffix, whatever its case: "x.OPUS" gives "opus", and any
    // other suffix gives "ogg".
    out->format = QFileInfo(path).suffix().toLower() == QLatin1String("opus")
                      ? QStringLiteral("opus")
                      : QStringLiteral("ogg");
    readFields(tag, kKeys, &out->fields);
    // The picture a player shows comes first: the standard picture comments before the
    // older "COVERART" ones.
    for (const char* name : {"METADATA_BLOCK_PICTURE", "COVERART"}) {
        // Each name pass walks every frame. Two pictures of each kind therefore come out as both
        // METADATA_BLOCK_PICTURE ones in file order, then both COVERART ones. A frame that does
        // not decode is skipped.
        for (int i = 0; i < tag.Count(); ++i) {
            if (!tag.Frames[i].IsCoverArt() ||
                tag.Frames[i].Name.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
                continue;
            QByteArray data;
            TOpusVorbisCoverArtInfo info;
            if (tag.GetCoverArtFromFrame(i, &data, &info))
                out->pictures.append(panelPicture(info, std::move(data)));
        }
    }
    out->durationSeconds = tag.GetPlayTime(f);
    // The Vorbis identification header is 30 bytes, and its nominal bitrate is the little-endian
    // 32-bit value at offset 20. For example, 128000 gives 128 kbps, while 0 or a negative value
    // leaves 0.
    if (tag.Format == ofVorbis && tag.Info.VorbisParameters.size() == 30) {
        const int nominal = int(tagio::le32(tag.Info.VorbisParameters.constData() + 20));
        out->bitrateKbps = nominal > 0 ? int(std::lround(nominal / 1000.0)) : 0;
    }
    // Without a nominal rate, as for Opus, the bitrate is the bytes after the tag over the play
    // time. Example: 4,000,000 bytes over 250 s give 4,000,000 × 8 / 250 / 1000 = 128 kbps.
    if (out->bitrateKbps == 0 && out->durationSeconds > 0)
        out->bitrateKbps =
            int(std::lround((f.size() - tag.Info.TagEndPos) * 8.0 / out->durationSeconds / 1000.0));
    return true;
}

bool writeOgg(const QString& path, const TagWriteRequest& req, QString* error) {
    TOpusTag tag;
    const int code = tag.LoadFromFile(path);
    if (code != TOpusTag::kOk) {
        if (error)
            *error = loadError(path, code);
        return false;
    }
    writeFields(tag, kKeys, req.set);
    // Every picture comment goes first, so a new cover ends up as the file's only picture.
    if (req.removeCover || req.cover)
        tag.DeleteAllCoverArts();
    if (req.cover) {
        TOpusVorbisCoverArtInfo info;
        info.PictureType = uint32_t(req.cover->type);
        info.MIMEType = req.cover->mime;
        info.Description = req.cover->description;
        tag.AddCoverArtFrame(req.cover->data, info);
    }
    const int saved = tag.SaveToFile(path);
    // The tag's own last error is preferred, and the code is reported only when it gives none.
    if (saved != TOpusTag::kOk) {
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
