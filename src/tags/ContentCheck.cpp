#include "tags/ContentCheck.h"

#include "base/Texts.h"
#include "tags/MpegInfo.h"
#include "tags/OggComments.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

// The first MPEG frame follows the tag closely; a bounded window keeps a large file of
// another kind from being scanned to its end.
constexpr qint64 kFrameSearch = 256 * 1024;

bool isMpeg(QFile& f, qint64 start) {
    if (!f.seek(start))
        return false;
    QByteArray head = f.read(kFrameSearch);
    QBuffer window(&head);
    if (!window.open(QIODevice::ReadOnly))
        return false;
    TMpegInfo info;
    return info.LoadFromStream(window) == MP3ERR_None;
}

// An Ogg page whose first packet is a Vorbis, Opus or FLAC stream header.
bool isOgg(const QByteArray& head) {
    if (head.size() < 27 || !head.startsWith("OggS"))
        return false;
    const QByteArray packet = head.mid(27 + uchar(head[26]), 8);
    return packet.startsWith("\x01vorbis") || packet.startsWith("OpusHead") ||
           packet.startsWith("\x7F"
                             "FLAC");
}

bool isFlac(const QByteArray& head) {
    return head.startsWith("fLaC") || isOgg(head);
}

bool isAsf(const QByteArray& head) {
    static const QByteArray headerObject = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");
    return head.startsWith(headerObject);
}

} // namespace

namespace tagcontent {

bool isForeign(const QString& path, QString* error) {
    const QFileInfo info(path);
    const QString ext = info.suffix().toLower();
    static const QStringList handled = {QStringLiteral("mp3"), QStringLiteral("flac"),
                                        QStringLiteral("ogg"), QStringLiteral("opus"),
                                        QStringLiteral("wma")};
    if (!info.exists() || !handled.contains(ext))
        return false;
    // A FIFO or device is no audio file, and opening a FIFO would wait for a writer.
    bool matches = false;
    if (info.isFile()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // FLAC and Ogg files may carry an ID3v2 tag in front, as MP3 files do.
        const qint64 start = TOGGStream::GetID3v2Size(f);
        const QByteArray head = f.seek(start) ? f.read(512) : QByteArray();
        if (ext == QLatin1String("mp3"))
            matches = isMpeg(f, start);
        else if (ext == QLatin1String("flac"))
            matches = isFlac(head);
        else if (ext == QLatin1String("wma"))
            matches = isAsf(head);
        else
            matches = isOgg(head);
    }
    if (!matches && error)
        *error = tx(Tx::ContentNotItsFormat).arg(path, ext.toUpper());
    return !matches;
}

} // namespace tagcontent
