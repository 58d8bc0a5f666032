// Feeds arbitrary bytes to the ASF header reader of the WMA tags; a file that loads is
// saved again and must read back with the same attributes. The read for display (pictures
// straight from the file into their values) must give what the ordinary read gives.
#include "ScratchFile.h"
#include "tags/AsfTags.h"

#include <QBuffer>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>

namespace {

// The size attribute is the file's own size, which a save that repairs the header changes;
// it must name the size of the file as it is, and everything else must stay the same.
QList<std::tuple<QString, uint8_t, QByteArray>> attributes(const TWMATag& tag) {
    QList<std::tuple<QString, uint8_t, QByteArray>> out;
    for (const TWMATagFrame& f : tag.Frames) {
        if (f.Name == QLatin1String("FileSize") && f.origin == TWMATagFrame::Origin::ReadOnly)
            out.append(
                {f.Name, f.Format, QByteArray::number(f.GetAsInteger() == uint64_t(tag.FileSize))});
        else
            out.append({f.Name, f.Format, f.Stream});
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TWMATag tag;
    const int loaded = tag.LoadFromStream(buf);
    TWMATag display;
    if (display.LoadFromStream(buf, TWMATag::LoadMode::ReadOnly) != loaded)
        std::abort();
    QList<std::tuple<QString, uint8_t, QByteArray>> a, b;
    for (const TWMATagFrame& f : tag.Frames)
        a.append({f.Name, f.Format, f.Stream});
    for (const TWMATagFrame& f : display.Frames)
        b.append({f.Name, f.Format, f.Stream});
    if (a != b)
        std::abort();
    for (int i = 0; i < tag.Frames.size(); ++i) {
        tag.Frames[i].GetAsText();
        QByteArray pic;
        tag.GetCoverArtFromFrame(i, &pic, nullptr, nullptr, nullptr);
    }
    fuzzing::saveAndReadBack<TWMATag>("fuzz.wma", data, size, attributes);
    return 0;
}
