// The FLAC PICTURE block body, shared by native FLAC and by the Base64
// "METADATA_BLOCK_PICTURE" comments of Ogg files.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

struct FlacPictureInfo {
    uint32_t PictureType = 3;
    QString MIMEType;
    QString Description;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t ColorDepth = 0;
    uint32_t NoOfColors = 0;
    uint32_t SizeOfPictureData = 0;
};

namespace flacpicture {
// Parses a PICTURE body; every length is checked against the body, so a hostile length
// never allocates. data may be null when only the info is wanted.
bool parse(const QByteArray& body, FlacPictureInfo* info, QByteArray* data);
// As parse, but the picture bytes are body's own, handed over without a copy when the
// caller passes the only reference (std::move).
bool take(QByteArray body, FlacPictureInfo* info, QByteArray* data);
QByteArray build(const FlacPictureInfo& info, const QByteArray& data);
} // namespace flacpicture
