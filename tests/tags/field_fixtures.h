// The ten panel fields with a distinct value each, and how tools we did not write see them:
// mutagen's keys per format and ffprobe's tag names. Shared by the tag and conversion tests.
#pragma once

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace fieldfix {

// The panel's field, its value, and ffprobe's name for it.
struct Field {
    const char* key;
    const char* value;
    const char* probe;
};

inline const Field kFields[10] = {
    {"title", "Titel \xC3\xA4\xC3\xB6", "title"},
    {"artist", "Singer", "artist"},
    {"albumartist", "Band", "album_artist"},
    {"album", "Record", "album"},
    {"year", "1999", "date"},
    {"track", "7", "track"},
    {"genre", "Jazz", "genre"},
    {"comment", "Remark", "comment"},
    {"composer", "Writer", "composer"},
    {"copyright", "Label Ltd", "copyright"},
};

inline QMap<QString, QString> allFields() {
    QMap<QString, QString> m;
    for (const Field& f : kFields)
        m.insert(QString::fromLatin1(f.key), QString::fromUtf8(f.value));
    return m;
}

// The tags ffprobe shows for the container and its audio streams (an attached picture's
// stream has a title and comment of its own), names lower-cased.
inline QMap<QString, QString> probeTags(const QString& path) {
    const auto r = testsupport::run(QStringLiteral("ffprobe"),
                                    {QStringLiteral("-v"), QStringLiteral("error"),
                                     QStringLiteral("-show_entries"),
                                     QStringLiteral("format_tags:stream=codec_type:stream_tags"),
                                     QStringLiteral("-of"), QStringLiteral("json"), path});
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    QList<QJsonObject> tagObjects{doc.value(QStringLiteral("format")).toObject()};
    for (const QJsonValue& s : doc.value(QStringLiteral("streams")).toArray())
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
            tagObjects << s.toObject();
    QMap<QString, QString> out;
    for (const QJsonObject& o : tagObjects) {
        const QJsonObject tags = o.value(QStringLiteral("tags")).toObject();
        for (auto it = tags.begin(); it != tags.end(); ++it)
            out.insert(it.key().toLower(), it.value().toString());
    }
    return out;
}

// mutagen's keys exactly as it names them, each with all its values as texts (pictures
// left out).
inline QJsonObject mutagenKeys(const QString& path) {
    const QString script = QStringLiteral(R"PY(
import sys, json, mutagen
f = mutagen.File(sys.argv[1])
out = {}
for k, v in (f.tags.items() if f.tags is not None else []):
    if k.lower() in ('metadata_block_picture', 'wm/picture') or k.startswith('APIC'):
        continue
    vals = v.text if hasattr(v, 'text') else v
    out.setdefault(k, []).extend(str(x) for x in vals)
print(json.dumps(out))
)PY");
    return QJsonDocument::fromJson(testsupport::python3(script, {path}).toUtf8()).object();
}

inline QJsonArray one(const char* value) {
    return QJsonArray{QString::fromUtf8(value)};
}

} // namespace fieldfix
