// Feeds arbitrary bytes to the FLAC metadata reader (native, behind ID3v2, Ogg FLAC); a
// file that loads is saved again and must read back with the same comments and pictures.
#include "ScratchFile.h"
#include "tags/FlacMeta.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The comments as they would be written, then every picture.
QList<QByteArray> comparable(const TFlacTag& tag) {
    QList<QByteArray> out{tag.ConstructVorbisBlock()};
    for (int i = 0; i < tag.CoverArtCount(); ++i) {
        QByteArray pic;
        TFlacTagCoverArtInfo info;
        tag.GetCoverArt(i, &pic, &info);
        out << pic;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    for (bool buffered : {true, false}) {
        TFlacTag tag;
        tag.LoadFromStream(buf, buffered);
        for (int i = 0; i < tag.CoverArtCount(); ++i) {
            QByteArray pic;
            TFlacTagCoverArtInfo info;
            tag.GetCoverArt(i, &pic, &info);
        }
        tag.ReadFrameByNameAsText(QStringLiteral("TITLE"));
        tag.ConstructVorbisBlock();
    }
    fuzzing::saveAndReadBack<TFlacTag>("fuzz.flac", data, size, comparable);
    return 0;
}
