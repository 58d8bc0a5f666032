/*
 * Reads, checks, embeds and removes cover pictures for MP3, FLAC, Ogg/Opus and WMA files, and
 * turns a row's text into a cover search address. libjpeg and libpng do the image work: decodeInto
 * is the one JPEG decoder behind decodeJpeg, decodeJpegToFit and jpegSize, and encodeJpeg turns
 * RGB pixels back into JPEG. embedCover checks the file's content with tagcontent::isForeign,
 * decodes the JPEG to refuse non-pictures and learn its size, then picks a per-format writer by
 * file extension that loads the tag, replaces or adds the picture and saves. removeCover takes the
 * same checks, removing the first MP3 picture itself and passing FLAC and Ogg to writeTagFieldSet.
 */
#include "tags/CoverArt.h"

#include "base/RegularFile.h"
#include "base/Texts.h"
#include "tags/AsfTags.h"
#include "tags/ContentCheck.h"
#include "tags/FlacMeta.h"
#include "tags/MpegTagFile.h"
#include "tags/OggComments.h"

#include <QFile>
#include <QFileInfo>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
#include <vector>

namespace {

// libjpeg reports fatal errors through error_exit; we jump back instead of exiting.
struct JpegError {
    // mgr must stay first: libjpeg gets &mgr as cinfo->err, and jpegErrorExit casts that pointer
    // back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Never returns; control resumes at the caller's setjmp, which then yields 1.
void jpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Drops warnings and trace messages instead of printing them.
void jpegSilent(j_common_ptr, int) {}

// Lower-cased, so "Song.MP3" is handled as mp3.
QString extOf(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

// Only a missing or unopenable file stops the caller; any other read result lets it go on with the
// tag as read.
bool mp3OpenFailed(TMP3Error r) {
    return r == MP3ERR_NoFile || r == MP3ERR_FOpenR;
}

// Decodes into out; all state that needs cleaning lives in plain C structures, so the
// jump out of libjpeg skips no destructor.
// boxWidth/boxHeight > 0: the picture will be shown scaled to fit that box, so libjpeg may
// decode it at 1/2, 1/4 or 1/8 of its size as long as that is still no smaller than shown.
bool decodeInto(const QByteArray& jpeg, RgbImage* out, bool headerOnly, int boxWidth = 0,
                int boxHeight = 0) {
    if (jpeg.size() < 4)
        return false;
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    // setjmp yields 0 on the first pass; after a libjpeg error it yields 1 and the decompressor is
    // destroyed here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Stored before any decoding, so a headerOnly call can return the size.
    out->width = int(cinfo.image_width);
    out->height = int(cinfo.image_height);
    // A picture above kMaxPixels or with a zero side is never decoded; a headerOnly call succeeds
    // here with the size already in out.
    if (headerOnly || qint64(cinfo.image_width) * cinfo.image_height > coverart::kMaxPixels ||
        cinfo.image_width == 0 || cinfo.image_height == 0) {
        const bool ok = headerOnly && cinfo.image_width > 0 && cinfo.image_height > 0;
        jpeg_destroy_decompress(&cinfo);
        return ok;
    }
    cinfo.out_color_space = JCS_RGB;
    // E.g. 2000x1500 into a 400x400 box: shrink is max(5, 3.75) = 5, denom goes 1, 2, 4 and stops
    // before 8, so 500x375 is decoded, still no smaller than the 400x300 shown.
    if (boxWidth > 0 && boxHeight > 0) {
        const double shrink =
            qMax(double(cinfo.image_width) / boxWidth, double(cinfo.image_height) / boxHeight);
        unsigned denom = 1;
        while (denom < 8 && denom * 2 <= shrink)
            denom *= 2;
        cinfo.scale_num = 1;
        cinfo.scale_denom = denom;
    }
    // output_width and output_height reflect the scale only once decompression has started.
    jpeg_start_decompress(&cinfo);
    const int stride = int(cinfo.output_width) * 3;
    out->width = int(cinfo.output_width);
    out->height = int(cinfo.output_height);
    // Rows are packed without padding, three bytes per pixel.
    out->pixels.resize(qsizetype(stride) * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out->pixels.data()) +
                       qsizetype(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes the whole PNG to prove it readable; the pixels are thrown away.
bool decodesAsPng(const QByteArray& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), size_t(bytes.size())))
        return false;
    // Refused before allocating pixels; a begun read must be freed by hand on this path.
    if (qint64(image.width) * image.height > coverart::kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // finish_read frees the image on success and on failure.
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// Larger picture files are not taken as covers.
constexpr qint64 kMaxCoverFile = 64LL * 1024 * 1024;

QString noFormat(const QString& path) {
    return path + QStringLiteral(": pictures are not handled for this file type");
}

// From the clipboard the first picture is deleted and the new frame goes into its index; otherwise
// at stays -1 and no picture is removed.
bool embedMp3(const QString& path, const QByteArray& jpeg, coverart::CoverOrigin origin,
              QString* error) {
    TID3v2Tag tag;
    if (mp3OpenFailed(tag.ReadFromFile(path))) {
        *error = tag.LastError();
        return false;
    }
    int at = -1;
    if (origin == coverart::CoverOrigin::Clipboard) {
        // The new picture takes the first one's place, so it is the one shown afterwards.
        const QList<TID3v2Frame*> pictures = tag.GetAllPictureFrames();
        if (!pictures.isEmpty()) {
            at = tag.IndexOfFrame(pictures.first());
            tag.DeleteFrame(pictures.first());
        }
    }
    // Null when the tag's version has no picture frame.
    TID3v2Frame* frame = tag.InsertFrame(at, IDv2_PICTURE);
    if (!frame) {
        *error = path + QStringLiteral(": no picture frame in this tag version");
        return false;
    }
    frame->SetPicture(QStringLiteral("image/jpeg"), 0, QStringLiteral("FrontCover"), jpeg);
    frame->SetFlagGroupingIdentity(false);
    if (tag.WriteToFile(path) != MP3ERR_None) {
        *error = tag.LastError();
        return false;
    }
    return true;
}

// With an existing cover, entry 0 is overwritten and keeps its read info, except that a picture
// from a file also resets its type to 0 and its MIME type. Without one, an empty entry is added
// and filled; the decoded width and height are set either way.
bool embedFlac(const QString& path, const QByteArray& jpeg, coverart::CoverOrigin origin, int width,
               int height, QString* error) {
    TFlacTag tag;
    const int code = tag.LoadFromFile(path, true);
    if (code != TFlacTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be read (code %2)").arg(path).arg(code);
        return false;
    }
    const bool fromFile = origin == coverart::CoverOrigin::File;
    TFlacTagCoverArtInfo info;
    int index = 0;
    if (tag.CoverArtCount() > 0) {
        QByteArray old;
        tag.GetCoverArt(0, &old, &info);
        if (fromFile) {
            info.PictureType = 0;
            info.MIMEType = QStringLiteral("image/jpg");
        }
    } else {
        // Adds an empty cover entry whose index SetCoverArt then fills.
        index = tag.AddMetaDataCoverArt(nullptr, 0);
        info = TFlacTagCoverArtInfo();
        info.PictureType = 0;
        info.MIMEType = fromFile ? QStringLiteral("image/jpg") : QString();
    }
    info.Width = uint32_t(width);
    info.Height = uint32_t(height);
    tag.SetCoverArt(index, jpeg, info);
    const int saved = tag.SaveToFile(path, true);
    if (saved != TFlacTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be saved (code %2)").arg(path).arg(saved);
        return false;
    }
    return true;
}

// Every existing picture is removed and exactly one, with picture type 3 and 24-bit depth, is
// added before saving.
bool embedOgg(const QString& path, const QByteArray& jpeg, int width, int height, QString* error) {
    TOpusTag tag;
    const int code = tag.LoadFromFile(path);
    if (code != TOpusTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be read (code %2)").arg(path).arg(code);
        return false;
    }
    tag.DeleteAllCoverArts();
    TOpusVorbisCoverArtInfo info;
    info.PictureType = 3;
    info.MIMEType = QStringLiteral("image/jpeg");
    info.Description = QStringLiteral("Description of cover art");
    info.Width = uint32_t(width);
    info.Height = uint32_t(height);
    info.ColorDepth = 24;
    info.NoOfColors = 0;
    tag.AddCoverArtFrame(jpeg, info);
    const int saved = tag.SaveToFile(path);
    if (saved != TOpusTag::kOk) {
        *error = QStringLiteral("%1: the tag could not be saved (code %2)").arg(path).arg(saved);
        return false;
    }
    return true;
}

// Every existing picture is removed and one with picture type 1 and no description is added.
bool embedWma(const QString& path, const QByteArray& jpeg, QString* error) {
    TWMATag tag;
    const int code = tag.LoadFromFile(path);
    if (code != TWMATag::kOk) {
        *error = QStringLiteral("%1: the tag could not be read (code %2)").arg(path).arg(code);
        return false;
    }
    tag.DeleteAllCoverArts();
    tag.AddCoverArtFrame(jpeg, QStringLiteral("image/jpg"), 1, QString());
    const int saved = tag.SaveToFile(path);
    if (saved != TWMATag::kOk) {
        *error = QStringLiteral("%1: the tag could not be saved (code %2)").arg(path).arg(saved);
        return false;
    }
    return true;
}

// The unreserved characters of RFC 3986, which need no percent-encoding.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

namespace coverart {

// Returns empty for a non-positive side or fewer pixel bytes than width times height times three.
QByteArray encodeJpeg(const RgbImage& image, int quality) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < qsizetype(image.width) * image.height * 3)
        return {};
    jpeg_compress_struct cinfo;
    JpegError err;
    // jpeg_mem_dest allocates buffer and sets size as it writes; buffer is freed with free on
    // success and after a jump.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality is clamped, so 0 becomes 1 and 150 becomes 100.
    jpeg_set_quality(&cinfo, qBound(1, quality, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const int stride = image.width * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        // The const_cast only satisfies libjpeg's non-const row type; the rows are only read.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(image.pixels.constData())) +
                       qsizetype(cinfo.next_scanline) * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

// Decodes into a local, so out stays untouched on failure.
bool decodeJpeg(const QByteArray& jpeg, RgbImage* out) {
    RgbImage img;
    if (!decodeInto(jpeg, &img, false))
        return false;
    *out = std::move(img);
    return true;
}

bool decodeJpegToFit(const QByteArray& jpeg, int boxWidth, int boxHeight, RgbImage* out) {
    RgbImage img;
    // Box sides below 1 become 1, so the shrink ratio never divides by zero; a 1x1 box decodes at
    // 1/8.
    if (!decodeInto(jpeg, &img, false, qMax(1, boxWidth), qMax(1, boxHeight)))
        return false;
    *out = std::move(img);
    return true;
}

// Reads the header only; no pixels are decoded.
bool jpegSize(const QByteArray& jpeg, int* width, int* height) {
    RgbImage img;
    if (!decodeInto(jpeg, &img, true))
        return false;
    *width = img.width;
    *height = img.height;
    return true;
}

// The leading bytes pick the decoder, and the picture must also decode fully, so bytes that only
// start right give an empty result.
QString decodedImageMime(const QByteArray& bytes) {
    RgbImage image;
    if (bytes.startsWith("\xFF\xD8") && decodeJpeg(bytes, &image))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG") && decodesAsPng(bytes))
        return QStringLiteral("image/png");
    return {};
}

bool loadCoverFile(const QString& path, TagPicture* out, QString* error) {
    QFile f(path);
    // A FIFO or device given as a picture is refused at once instead of blocking.
    if (!regularfile::open(f, path, error))
        return false;
    // A file above 64 MiB is read as nothing and then fails as not a picture.
    const QByteArray bytes = f.size() <= kMaxCoverFile ? f.readAll() : QByteArray();
    const QString mime = decodedImageMime(bytes);
    if (mime.isEmpty()) {
        if (error)
            *error = tx(Tx::CoverNotAPicture).arg(path);
        return false;
    }
    *out = TagPicture{mime, 3, QString(), bytes};
    return true;
}

// The first picture is the one shown.
QByteArray shownCover(const TagFieldSet& set) {
    return set.pictures.isEmpty() ? QByteArray() : set.pictures.first().data;
}

QByteArray shownCoverBytes(const QString& audioFile) {
    TagFieldSet set;
    if (!readTagFieldSet(audioFile, &set, nullptr))
        return {};
    return shownCover(set);
}

// More than 4 bytes counts as picture data.
bool hasPictureData(const QByteArray& bytes) {
    return bytes.size() > 4;
}

// A null error is replaced by a local string, so the helpers can always write a message. Decoding
// the JPEG first refuses non-pictures and supplies the width and height FLAC and Ogg store. WMA is
// written only for a clipboard picture; any other case reports noFormat.
bool embedCover(const QString& audioFile, const QByteArray& jpeg, CoverOrigin origin,
                QString* error) {
    QString dummy;
    QString* err = error ? error : &dummy;
    if (tagcontent::isForeign(audioFile, err))
        return false;
    RgbImage image;
    if (!decodeJpeg(jpeg, &image)) {
        *err = tx(Tx::CoverNotAPicture).arg(audioFile);
        return false;
    }
    const int width = image.width, height = image.height;
    const QString ext = extOf(audioFile);
    if (ext == QLatin1String("mp3"))
        return embedMp3(audioFile, jpeg, origin, err);
    if (ext == QLatin1String("flac"))
        return embedFlac(audioFile, jpeg, origin, width, height, err);
    if (ext == QLatin1String("ogg") || ext == QLatin1String("opus"))
        return embedOgg(audioFile, jpeg, width, height, err);
    if (ext == QLatin1String("wma") && origin == CoverOrigin::Clipboard)
        return embedWma(audioFile, jpeg, err);
    *err = noFormat(audioFile);
    return false;
}

// Only the MP3 path can report NoPicture; it removes only the first picture frame, the one shown.
// FLAC, Ogg and Opus go through writeTagFieldSet with removeCover set; other types give
// NotHandled.
RemoveResult removeCover(const QString& audioFile, QString* error) {
    QString dummy;
    QString* err = error ? error : &dummy;
    const QString ext = extOf(audioFile);
    if (tagcontent::isForeign(audioFile, err))
        return RemoveResult::Failed;
    if (ext == QLatin1String("mp3")) {
        TID3v2Tag tag;
        if (mp3OpenFailed(tag.ReadFromFile(audioFile))) {
            *err = tag.LastError();
            return RemoveResult::Failed;
        }
        const QList<TID3v2Frame*> pictures = tag.GetAllPictureFrames();
        if (pictures.isEmpty())
            return RemoveResult::NoPicture;
        tag.DeleteFrame(pictures.first());
        if (tag.WriteToFile(audioFile) != MP3ERR_None) {
            *err = tag.LastError();
            return RemoveResult::Failed;
        }
        return RemoveResult::Removed;
    }
    if (ext == QLatin1String("flac") || ext == QLatin1String("ogg") ||
        ext == QLatin1String("opus")) {
        TagWriteRequest req;
        req.removeCover = true;
        return writeTagFieldSet(audioFile, req, err) ? RemoveResult::Removed : RemoveResult::Failed;
    }
    *err = noFormat(audioFile);
    return RemoveResult::NotHandled;
}

// Drops the text after the last dot unless a slash follows it, so a dot in a folder name is kept.
// E.g. "Best Of.mp3" becomes "Best+Of" and "Café" becomes "Caf%C3%A9".
QString coverSearchText(const QString& rowText) {
    QString text = rowText;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && text.indexOf(QLatin1Char('/'), dot) < 0)
        text.truncate(dot);
    QString out;
    // char may be signed; the uchar cast makes bytes from 0x80 up print as two hex digits.
    for (char c : text.toUtf8()) {
        if (c == ' ')
            out += QLatin1Char('+');
        else if (isUnreserved(c))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Only the row's text varies; the rest of the address is fixed.
QUrl coverSearchUrl(const QString& rowText) {
    // The search text is already percent-encoded; StrictMode keeps it as it is.
    const QString address = QStringLiteral("https://www.amazon.de/s?k=") +
                            coverSearchText(rowText) +
                            QStringLiteral("&__mk_de_DE=%C3%85M%C3%85%C5%BD%C3%95%C3%91"
                                           "&ref=nb_sb_noss");
    return QUrl(address, QUrl::StrictMode);
}

} // namespace coverart
