// Cover pictures of audio files: which picture a file shows, JPEG encoding and decoding
// through libjpeg, embedding and removing pictures in each tag format, and the address of
// the web-shop cover search.
#pragma once

#include "tags/TagFields.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Pixels as libjpeg takes and gives them: rows of RGB triplets, no padding between rows.
struct RgbImage {
    int width = 0;
    int height = 0;
    QByteArray pixels; // width * height * 3 bytes
};

namespace coverart {

// Pictures bigger than this are not decoded, so a hostile header cannot make us allocate
// gigabytes.
constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;

// Encodes with libjpeg at the given quality; an empty array when the image is empty.
QByteArray encodeJpeg(const RgbImage& image, int quality = 90);
// Decodes a JPEG; false for anything that is not a whole, sane JPEG.
bool decodeJpeg(const QByteArray& jpeg, RgbImage* out);
// Decodes a JPEG for showing it scaled down to fit a box: at the smallest of 1, 1/2, 1/4 or
// 1/8 of its size that is still at least as large as it will be shown, which spares most
// of the work for a large picture.
bool decodeJpegToFit(const QByteArray& jpeg, int boxWidth, int boxHeight, RgbImage* out);
// Reads only the header; false when it is not a JPEG.
bool jpegSize(const QByteArray& jpeg, int* width, int* height);
// The MIME type of a picture that decodes whole as a JPEG or PNG; empty for anything else.
QString decodedImageMime(const QByteArray& bytes);
// Loads a picture file as a front cover; false with a message naming the file when it
// cannot be read or does not decode as a JPEG or PNG image.
bool loadCoverFile(const QString& path, TagPicture* out, QString* error);

// The bytes of the picture a file shows: the first picture of its tag (for Ogg the first
// "METADATA_BLOCK_PICTURE" comment, else the first "COVERART" one). Empty when none.
QByteArray shownCoverBytes(const QString& audioFile);
// The same from a tag already read.
QByteArray shownCover(const TagFieldSet& set);
// A shown cover is decoded for display only when it has more than 4 bytes.
bool hasPictureData(const QByteArray& bytes);

// Where the new picture comes from: the clipboard (encoded by us) or a JPEG file.
enum class CoverOrigin { Clipboard, File };

// Embeds a JPEG as the file's cover in the file's own format.
// MP3: from the clipboard the first picture frame is replaced in its place; from a file a
// frame is appended and the old pictures stay. FLAC: the first PICTURE block gets the new
// data (its description kept), or a new block is added. Ogg/Opus: every picture is replaced.
// WMA: every picture is replaced (clipboard only; files are not handled for WMA).
// False with a message when the file could not be written, the format is not handled, the
// file's content is not its format or the picture is not a whole JPEG.
bool embedCover(const QString& audioFile, const QByteArray& jpeg, CoverOrigin origin,
                QString* error);

enum class RemoveResult { Removed, NoPicture, NotHandled, Failed };
// MP3: removes the first picture frame (NoPicture when there is none); FLAC, Ogg, Opus:
// removes every picture; WMA and other types: NotHandled.
RemoveResult removeCover(const QString& audioFile, QString* error);

// The cover search in the web shop for a playlist row's first column text (the file name):
// the extension is dropped, spaces become "+" and every other character that could change
// the address is percent-encoded ("&" becomes "%26").
QString coverSearchText(const QString& rowText);
QUrl coverSearchUrl(const QString& rowText);

} // namespace coverart
