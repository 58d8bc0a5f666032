// Where the panel's fields live in Vorbis comments (FLAC, Ogg, Opus) and WMA attributes.
// Each field has the key other programs read and write, and the keys our earlier versions
// (or ffmpeg) used for it. Reading takes the first key the file has; writing sets the main
// key and updates an older key only where the file already has it, so no reader is left with
// a stale copy and no file gains keys nobody looks at.
#pragma once

#include "tags/FlacPicture.h"
#include "tags/TagFields.h"

#include <QMap>
#include <QString>
#include <span>

struct FieldKey {
    const char* field;      // the panel's field name
    const char* name;       // the key other programs read
    const char* older[2]{}; // keys read when name is missing; kept in step where present
};

using FieldKeys = std::span<const FieldKey>;

namespace tagfields {

// A FLAC PICTURE block's fields and bytes as the panel's picture (FLAC and Ogg share them).
inline TagPicture panelPicture(const FlacPictureInfo& info, QByteArray&& data) {
    return TagPicture{info.MIMEType, int(info.PictureType), info.Description, std::move(data)};
}

// The error of a tag that did not load, as the tool and the panel report it.
inline QString loadError(const QString& path, int code) {
    return QStringLiteral("can't load %1. (code %2)").arg(path).arg(code);
}

FieldKeys flacKeys();
FieldKeys oggKeys(); // Ogg Vorbis and Opus
FieldKeys wmaKeys();

// Tag is TFlacTag, TOpusTag or TWMATag: all three match names without regard to case.
template <typename Tag>
void readFields(const Tag& tag, FieldKeys keys, QMap<QString, QString>* out) {
    for (const FieldKey& k : keys) {
        QString v = tag.ReadFrameByNameAsText(QString::fromLatin1(k.name));
        for (const char* older : k.older)
            if (v.isEmpty() && older)
                v = tag.ReadFrameByNameAsText(QString::fromLatin1(older));
        if (!v.isEmpty())
            out->insert(QString::fromLatin1(k.field), v);
    }
}

// Sets the fields named in `set`; an empty value removes the field under every key.
template <typename Tag>
void writeFields(Tag& tag, FieldKeys keys, const QMap<QString, QString>& set) {
    for (const FieldKey& k : keys) {
        const auto it = set.constFind(QString::fromLatin1(k.field));
        if (it == set.constEnd())
            continue;
        for (const char* older : k.older)
            if (older && !tag.ReadFrameByNameAsText(QString::fromLatin1(older)).isEmpty())
                tag.SetTextFrameText(QString::fromLatin1(older), it.value());
        tag.SetTextFrameText(QString::fromLatin1(k.name), it.value());
    }
}
} // namespace tagfields
