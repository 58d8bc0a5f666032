// libFuzzer target over the ID3v2 tag and frame readers and the MPEG frame search.
// Every frame that was read is also written back and read again.
#include "tags/MpegTagFile.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exerciseFrame(TID3v2Frame* f) {
    QString a, b, c;
    uint8_t t = 0;
    uint32_t n = 0;
    QByteArray bytes;
    f->GetText();
    f->GetUserText(&a, &b);
    f->GetCommentsLyrics(&a, &b, &c);
    f->GetPicture(&a, &t, &b, &bytes);
    f->GetURL();
    f->GetUserdefinedURL(&a, &b);
    f->GetRating(&a, &t, &n);
    f->GetPersonalPlayCounter();
    f->GetPrivateFrame(&a, &bytes);
    f->GetFrameTypeDescription();

    QByteArray out;
    f->WriteToStream(out);
    const qsizetype idLen = f->Version() == FV_2 ? 3 : 4;
    TID3v2Frame again(out.left(idLen), f->Version());
    qsizetype pos = idLen;
    if (!again.ReadFromStream(out, &pos) || pos != out.size() || again.GetData() != f->GetData())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    TID3v2Tag tag;
    tag.ReadFromStream(buffer);
    for (TID3v2Frame* f : tag.GetAllFrames())
        exerciseFrame(f);
    tag.GetGenre();
    tag.GetStandardComment();
    tag.GetYear();

    buffer.seek(0);
    TMpegInfo info;
    info.LoadFromStream(buffer);
    return 0;
}
