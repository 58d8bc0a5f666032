// Feeds arbitrary bytes to the FLAC metadata reader (native, behind ID3v2, Ogg FLAC).
#include "tags/FlacMeta.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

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
    return 0;
}
