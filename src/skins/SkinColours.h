// The main colours of a style sheet, read from its plain rules, for the window system's
// palette: what the sheet does not draw itself (spin-box arrows, Qt's own dialogs, focus
// frames) is then drawn in the style's colours too.
#pragma once

#include "skins/Legibility.h"
#include "skins/SkinSheet.h"

#include <optional>

namespace skins {

struct SkinColours {
    std::optional<Rgb> window, windowText, base, alternateBase, text, button, buttonText, highlight,
        highlightedText, toolTipBase, toolTipText, disabledText;
};

SkinColours skinColours(const ParsedSheet& sheet);

} // namespace skins
