// libFuzzer target over the style sheet reader: any bytes as a ".qss" file, read, parsed,
// paired for contrast and turned into palette colours. A sheet that reads is never without a
// rule, and every contrast ratio lies between 1 and 21.
#include "ScratchFile.h"
#include "skins/Legibility.h"
#include "skins/SkinCatalog.h"
#include "skins/SkinColours.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzing::scratchFile("fuzz.qss", data, size);
    if (path.isEmpty())
        return 0;
    const skins::LoadedSheet sheet = skins::loadSheet(path);
    if (!sheet.ok())
        return 0;
    if (sheet.parsed.rules.isEmpty())
        std::abort();
    for (const skins::ContrastPair& p : skins::checkLegibility(sheet.parsed).pairs)
        if (!(p.ratio >= 1 && p.ratio <= 21.0000001))
            std::abort();
    skins::skinColours(sheet.parsed);
    // The same text parses the same way again.
    if (skins::parseSheet(sheet.text).rules.size() != sheet.parsed.rules.size())
        std::abort();
    return 0;
}
