// Feeds arbitrary bytes to the Ogg Vorbis/Opus/Theora comment reader; a file that loads is
// saved again and must read back with the same comment packet (an empty vendor is written
// as the stand-in name, so both sides are compared with the vendor a save would write).
#include "ScratchFile.h"
#include "tags/OggComments.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray commentPacket(const TOpusTag& tag) {
    return QByteArray::number(tag.Format) +
           tag.BuildCommentPacket(tag.Format, tag.VendorToWrite(tag.VendorString));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TOpusTag tag;
    if (tag.LoadFromStream(buf) == TOpusTag::kOk) {
        for (int i = 0; i < tag.Count(); ++i) {
            QByteArray pic;
            TOpusVorbisCoverArtInfo info;
            tag.GetCoverArtFromFrame(i, &pic, &info);
            tag.ReadFrameByNameAsText(tag.Frames[i].Name);
        }
        tag.GetPlayTime(buf);
        tag.BuildCommentPacket(tag.Format, tag.VendorString);
        fuzzing::saveAndReadBack<TOpusTag>("fuzz.ogg", data, size, commentPacket);
    }
    return 0;
}
