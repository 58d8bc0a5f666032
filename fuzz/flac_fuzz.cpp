// Feeds arbitrary bytes to the FLAC metadata reader (native, behind ID3v2, Ogg FLAC); a
// file that loads is saved again and must read back with the same comments and pictures.
#include "ScratchFile.h"
#include "tags/FlacMeta.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QList<QByteArray> pictures(const TFlacTag& tag) {
    QList<QByteArray> out;
    for (int i = 0; i < tag.CoverArtCount(); ++i) {
        QByteArray pic;
        TFlacTagCoverArtInfo info;
        tag.GetCoverArt(i, &pic, &info);
        out << pic;
    }
    return out;
}

void roundTrip(const uint8_t* data, size_t size) {
    const QString path = fuzzing::scratchFile("fuzz.flac", data, size);
    TFlacTag first;
    if (path.isEmpty() || first.LoadFromFile(path) != TFlacTag::kOk || !first.Loaded)
        return;
    if (first.SaveToFile(path) != TFlacTag::kOk)
        return;
    TFlacTag again;
    if (again.LoadFromFile(path) != TFlacTag::kOk ||
        again.ConstructVorbisBlock() != first.ConstructVorbisBlock() ||
        pictures(again) != pictures(first))
        std::abort();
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
    roundTrip(data, size);
    return 0;
}
