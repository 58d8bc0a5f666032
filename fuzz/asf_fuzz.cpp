// Feeds arbitrary bytes to the ASF header reader of the WMA tags.
#include "tags/AsfTags.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TWMATag tag;
    tag.LoadFromStream(buf);
    for (int i = 0; i < tag.Frames.size(); ++i) {
        tag.Frames[i].GetAsText();
        QByteArray pic;
        tag.GetCoverArtFromFrame(i, &pic, nullptr, nullptr, nullptr);
    }
    return 0;
}
