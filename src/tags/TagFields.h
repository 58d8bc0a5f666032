// The tag panel's fields as one format-neutral record, and the read and write of that
// record for every tag format. The tag panel, the tag transfer and vaskelo-tool share it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Field keys as the panel knows them: "title", "artist", "albumartist", "album", "year",
// "track", "genre", "comment", "composer", "copyright".
const QStringList& tagFieldKeys();

struct TagPicture {
    QString mime;
    int type = 3; // picture type as ID3v2 and FLAC number it; 3 = front cover
    QString description;
    QByteArray data;
};

struct TagFieldSet {
    QString format; // "mp3", "flac", "ogg", "opus", "wma"
    QMap<QString, QString> fields;
    QList<TagPicture> pictures;
    double durationSeconds = 0;
    int bitrateKbps = 0;
    bool vbr = false;
};

struct TagWriteRequest {
    QMap<QString, QString> set;      // fields to set; an empty value clears the field
    std::optional<TagPicture> cover; // becomes the only front cover
    bool removeCover = false;        // removes every picture
};

// Reads by the file's extension; false with a message when the file cannot be read.
bool readTagFieldSet(const QString& path, TagFieldSet* out, QString* error);
// Writes as the tag panel's save does; false with a message when it cannot be written.
bool writeTagFieldSet(const QString& path, const TagWriteRequest& req, QString* error);

// One entry per format unit; each lives beside its format's code.
namespace tagfields {
bool readMp3(const QString& path, TagFieldSet* out, QString* error);
bool writeMp3(const QString& path, const TagWriteRequest& req, QString* error);
bool readFlac(const QString& path, TagFieldSet* out, QString* error);
bool writeFlac(const QString& path, const TagWriteRequest& req, QString* error);
bool readOgg(const QString& path, TagFieldSet* out, QString* error); // .ogg and .opus
bool writeOgg(const QString& path, const TagWriteRequest& req, QString* error);
bool readWma(const QString& path, TagFieldSet* out, QString* error);
bool writeWma(const QString& path, const TagWriteRequest& req, QString* error);
} // namespace tagfields
