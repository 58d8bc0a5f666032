// Feeds arbitrary bytes to the Ogg Vorbis/Opus/Theora comment reader; a file that loads is
// saved again and must read back with the same comment packet.
#include "ScratchFile.h"
#include "tags/OggComments.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void roundTrip(const uint8_t* data, size_t size) {
    const QString path = fuzzing::scratchFile("fuzz.ogg", data, size);
    TOpusTag first;
    if (path.isEmpty() || first.LoadFromFile(path) != TOpusTag::kOk)
        return;
    if (first.SaveToFile(path) != TOpusTag::kOk)
        return;
    TOpusTag again;
    if (again.LoadFromFile(path) != TOpusTag::kOk || again.Format != first.Format ||
        again.BuildCommentPacket(again.Format, again.VendorString) !=
            first.BuildCommentPacket(first.Format, first.VendorString))
        std::abort();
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
        roundTrip(data, size);
    }
    return 0;
}
