/*
 * Picks a sheet's main palette colours from rules that name a widget type alone, trying the types
 * in a fixed order and taking the latest matching rule; button and input text fall back to the
 * window text.
 */
#include "skins/SkinColours.h"

namespace skins {

namespace {

// The colour of the named property in the last rule that has one of the selectors alone.
std::optional<Rgb> lookup(const ParsedSheet& sheet, const QStringList& selectors,
                          const QString& property) {
    // Selectors are tried in the given order and rules from last to first, so a later rule
    // overrides an earlier one, and an earlier selector beats any rule of a later one.
    for (const QString& wanted : selectors) {
        for (auto it = sheet.rules.crbegin(); it != sheet.rules.crend(); ++it) {
            // Only an exact match with one comma-separated selector counts: "QWidget:hover" or
            // "QFrame QWidget" does not count for "QWidget".
            if (!it->selectors.contains(wanted))
                continue;
            std::optional<Rgb> c = firstColour(it->value(property));
            // Within the same rule the background shorthand stands in, so "background: #222" is
            // found before the scan moves on to an earlier rule.
            if (!c && property == QLatin1String("background-color"))
                c = firstColour(it->value(QStringLiteral("background")));
            if (c)
                return c;
        }
    }
    return std::nullopt;
}

} // namespace

SkinColours skinColours(const ParsedSheet& sheet) {
    const QString bg = QStringLiteral("background-color");
    const QString fg = QStringLiteral("color");
    const QStringList window = {QStringLiteral("QMainWindow"), QStringLiteral("QDialog"),
                                QStringLiteral("QWidget")};
    const QStringList input = {QStringLiteral("QLineEdit"), QStringLiteral("QAbstractItemView")};
    SkinColours c;
    c.window = lookup(sheet, window, bg);
    c.windowText = lookup(sheet, {QStringLiteral("QWidget"), QStringLiteral("QMainWindow")}, fg);
    c.base = lookup(sheet, input, bg);
    c.alternateBase = lookup(sheet, {QStringLiteral("QAbstractItemView")},
                             QStringLiteral("alternate-background-color"));
    c.text = lookup(sheet, input, fg);
    c.button = lookup(sheet, {QStringLiteral("QPushButton")}, bg);
    c.buttonText = lookup(sheet, {QStringLiteral("QPushButton")}, fg);
    c.highlight = lookup(sheet, input, QStringLiteral("selection-background-color"));
    c.highlightedText = lookup(sheet, input, QStringLiteral("selection-color"));
    c.toolTipBase = lookup(sheet, {QStringLiteral("QToolTip")}, bg);
    c.toolTipText = lookup(sheet, {QStringLiteral("QToolTip")}, fg);
    c.disabledText = lookup(sheet, {QStringLiteral("QWidget:disabled")}, fg);
    if (!c.buttonText)
        c.buttonText = c.windowText;
    if (!c.text)
        c.text = c.windowText;
    return c;
}

} // namespace skins
