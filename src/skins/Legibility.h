// Whether a style sheet's texts read on their backgrounds: every rule that sets a text or a
// background colour is paired with the colour it meets (its own, or the one it inherits from
// the widget's plain rule or the window) and the pair's contrast ratio is measured the way
// the accessibility guidelines do (1 = same colour, 21 = black on white).
#pragma once

#include "skins/SkinSheet.h"

#include <QList>
#include <QString>
#include <optional>

namespace skins {

struct Rgb {
    int r = 0, g = 0, b = 0;
    QString name() const; // "#rrggbb"
    bool operator==(const Rgb&) const = default;
};

// The first opaque colour of a value ("#1f2a33", "#abc", "rgb(1, 2, 3)", a few colour
// names, or the first colour in "1px solid #fff"); nothing for gradients, "transparent",
// palette references and colours that are not fully opaque.
std::optional<Rgb> firstColour(const QString& value);

double relativeLuminance(Rgb c);
double contrastRatio(Rgb a, Rgb b);

// The least ratio for normal text.
inline constexpr double kLeastTextContrast = 4.5;

struct ContrastPair {
    QString selector;
    QString what; // "text" or "selection"
    Rgb foreground;
    Rgb background;
    double ratio = 1;
    int line = 0;
};

struct LegibilityReport {
    QList<ContrastPair> pairs;
    QList<ContrastPair> failures(double least = kLeastTextContrast) const;
    // The weakest pair; ratio 21 when there is none.
    ContrastPair weakest() const;
};

LegibilityReport checkLegibility(const ParsedSheet& sheet);

} // namespace skins
