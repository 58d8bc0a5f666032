/*
 * Checks a parsed style sheet for text that is hard to read. checkLegibility takes, for each rule
 * and each of its selectors, the text and background colours the rule sets itself. It fills a
 * missing colour from the plain rules that Resolver finds for the selector's part, widget, parent
 * class or window, and records the contrast ratio of the pair. The selection colours are checked
 * the same way. firstColour reads colour values from hex, rgb() or rgba(), or a short list of
 * names. LegibilityReport then picks out the pairs below a threshold, or the weakest pair.
 */
#include "skins/Legibility.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace skins {

QString Rgb::name() const {
    // Each channel is written as two lower-case hex digits padded with zero, so {255, 8, 0} gives
    // #ff0800.
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'));
}

namespace {

std::optional<Rgb> namedColour(const QString& word) {
    static const struct {
        const char* name;
        Rgb rgb;
    } names[] = {
        {"black", {0, 0, 0}},          {"white", {255, 255, 255}}, {"red", {255, 0, 0}},
        {"green", {0, 128, 0}},        {"lime", {0, 255, 0}},      {"blue", {0, 0, 255}},
        {"navy", {0, 0, 128}},         {"yellow", {255, 255, 0}},  {"cyan", {0, 255, 255}},
        {"aqua", {0, 255, 255}},       {"magenta", {255, 0, 255}}, {"fuchsia", {255, 0, 255}},
        {"gray", {128, 128, 128}},     {"grey", {128, 128, 128}},  {"silver", {192, 192, 192}},
        {"maroon", {128, 0, 0}},       {"olive", {128, 128, 0}},   {"purple", {128, 0, 128}},
        {"teal", {0, 128, 128}},       {"orange", {255, 165, 0}},  {"darkgray", {169, 169, 169}},
        {"lightgray", {211, 211, 211}}};
    // Names are compared without regard to case, so "Red" and "RED" both match; an unknown word
    // gives no colour.
    for (const auto& n : names)
        if (word.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.rgb;
    return std::nullopt;
}

std::optional<Rgb> hexColour(const QString& word) {
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    if (!hex.match(word).hasMatch())
        return std::nullopt;
    QString digits = word.mid(1);
    // Each of the three digits is doubled, so #f80 reads as ff8800 and gives {255, 136, 0}.
    if (digits.size() == 3)
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    // The regular expression allows at most six hex digits, so the value always fits a uint.
    const uint v = digits.toUInt(nullptr, 16);
    return Rgb{int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
}

std::optional<Rgb> functionColour(const QString& word) {
    static const QRegularExpression fn(
        QStringLiteral(R"(^(rgba?)\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([\d.]+%?)\s*)?\)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = fn.match(word);
    if (!m.hasMatch())
        return std::nullopt;
    // An alpha of 100% or more, 255 or more, or exactly "1" counts as opaque. Any other alpha,
    // such as 0.5 or 50%, makes the whole value count as no colour.
    if (m.captured(5).size()) {
        const QString a = m.captured(5);
        const bool opaque = a.endsWith(QLatin1Char('%')) ? a.chopped(1).toDouble() >= 100
                                                         : a.toDouble() >= 255 || a == "1";
        if (!opaque)
            return std::nullopt;
    }
    const int r = m.captured(2).toInt(), g = m.captured(3).toInt(), b = m.captured(4).toInt();
    // The channels were matched as plain digits, so only values above 255 need rejecting;
    // rgb(300,0,0) gives no colour.
    if (r > 255 || g > 255 || b > 255)
        return std::nullopt;
    return Rgb{r, g, b};
}

// The value's words, a function call with its parentheses counting as one word.
QStringList words(const QString& value) {
    QStringList out;
    QString current;
    // depth counts open parentheses and never drops below zero, so the spaces inside a call stay
    // in its word. "solid rgb(1, 2, 3) 2px" splits into "solid", "rgb(1, 2, 3)" and "2px".
    int depth = 0;
    for (const QChar c : value) {
        if (c == QLatin1Char('('))
            ++depth;
        if (c == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        if (c.isSpace() && depth == 0) {
            if (!current.isEmpty())
                out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// What a selector's widget is: the type and the sub-control of its last compound part.
struct SelectorParts {
    QString type;       // "QMenu" in "QMenuBar QMenu::item:selected"
    QString subControl; // "item"
    bool hasState = false;
};

SelectorParts partsOf(const QString& selector) {
    static const QRegularExpression space(QStringLiteral("[\\s>]+"));
    // Descendant and child combinators split the selector, and only the last compound names the
    // widget being styled.
    const QStringList compounds = selector.split(space, Qt::SkipEmptyParts);
    const QString compound = compounds.isEmpty() ? QString() : compounds.last();
    SelectorParts p;
    int i = 0;
    // The type is the leading run of letters, digits, '_' and '*'. "*" and "QPushButton" are
    // types, while ".QPushButton" or "#name" gives an empty type.
    while (i < compound.size() &&
           (compound[i].isLetterOrNumber() || compound[i] == '_' || compound[i] == '*'))
        ++i;
    p.type = compound.left(i);
    const int sub = int(compound.indexOf(QStringLiteral("::")));
    if (sub >= 0) {
        int end = sub + 2;
        while (end < compound.size() && (compound[end].isLetterOrNumber() || compound[end] == '-'))
            ++end;
        p.subControl = compound.mid(sub + 2, end - sub - 2);
        p.hasState = compound.indexOf(QLatin1Char(':'), end) >= 0;
    } else {
        p.hasState = compound.indexOf(QLatin1Char(':')) >= 0;
    }
    return p;
}

// Widgets and parts that draw no text of their own.
bool drawsNoText(const SelectorParts& p) {
    static const QStringList quietTypes = {QStringLiteral("QSlider"), QStringLiteral("QScrollBar"),
                                           QStringLiteral("QSplitter"), QStringLiteral("QSizeGrip"),
                                           QStringLiteral("QRubberBand")};
    static const QStringList quietParts = {
        QStringLiteral("handle"),       QStringLiteral("groove"),
        QStringLiteral("add-page"),     QStringLiteral("sub-page"),
        QStringLiteral("add-line"),     QStringLiteral("sub-line"),
        QStringLiteral("indicator"),    QStringLiteral("drop-down"),
        QStringLiteral("down-arrow"),   QStringLiteral("up-arrow"),
        QStringLiteral("left-arrow"),   QStringLiteral("right-arrow"),
        QStringLiteral("up-button"),    QStringLiteral("down-button"),
        QStringLiteral("branch"),       QStringLiteral("separator"),
        QStringLiteral("scroller"),     QStringLiteral("tear"),
        QStringLiteral("close-button"), QStringLiteral("float-button"),
        QStringLiteral("corner"),       QStringLiteral("right-corner"),
        QStringLiteral("left-corner"),  QStringLiteral("icon")};
    // A selector whose type or sub-control is listed here is left out of the text check, unless
    // its rule sets a text colour itself.
    return quietTypes.contains(p.type) || quietParts.contains(p.subControl);
}

class Resolver {
public:
    explicit Resolver(const ParsedSheet& sheet) : sheet_(sheet) {
        // The global text colour and the window background are looked up once per sheet, trying
        // the listed selectors in order.
        globalText_ =
            plainColour({QStringLiteral("QWidget"), QStringLiteral("*")}, QStringLiteral("color"));
        window_ = plainColour({QStringLiteral("QMainWindow"), QStringLiteral("QDialog"),
                               QStringLiteral("QWidget"), QStringLiteral("*")},
                              QStringLiteral("background-color"));
    }

    // The colour the named property has on the widget when the rule itself does not set it:
    // from the plain rule of the widget's part, then of the widget, then of the window.
    std::optional<Rgb> inherited(const SelectorParts& p, const QString& property) const {
        QStringList plain;
        if (!p.subControl.isEmpty())
            plain << p.type + QStringLiteral("::") + p.subControl;
        if (!p.type.isEmpty())
            plain << p.type;
        // Qt's concrete views and boxes take the rules of the class they derive from.
        static const QHash<QString, QString> parents = {
            {QStringLiteral("QListView"), QStringLiteral("QAbstractItemView")},
            {QStringLiteral("QTreeView"), QStringLiteral("QAbstractItemView")},
            {QStringLiteral("QTableView"), QStringLiteral("QAbstractItemView")},
            {QStringLiteral("QListWidget"), QStringLiteral("QAbstractItemView")},
            {QStringLiteral("QTreeWidget"), QStringLiteral("QAbstractItemView")},
            {QStringLiteral("QTableWidget"), QStringLiteral("QAbstractItemView")},
            {QStringLiteral("QSpinBox"), QStringLiteral("QAbstractSpinBox")},
            {QStringLiteral("QDoubleSpinBox"), QStringLiteral("QAbstractSpinBox")},
            {QStringLiteral("QTextBrowser"), QStringLiteral("QTextEdit")}};
        // Example: QTreeView::item is looked up as QTreeView::item, then QTreeView, then
        // QAbstractItemView::item, then QAbstractItemView.
        if (const QString parent = parents.value(p.type); !parent.isEmpty()) {
            if (!p.subControl.isEmpty())
                plain << parent + QStringLiteral("::") + p.subControl;
            plain << parent;
        }
        if (auto c = plainColour(plain, property))
            return c;
        // Only color and background-color fall back to the sheet-wide values. A selection colour
        // with no plain rule gives no colour, so that pair is skipped.
        if (property == QLatin1String("color"))
            return globalText_;
        if (property == QLatin1String("background-color"))
            return window_;
        return std::nullopt;
    }

    std::optional<Rgb> own(const Rule& rule, const QString& property) const {
        // background-color takes precedence over the background shorthand, which is read for its
        // first colour word. "url(x.png) #202020" gives nothing, because the url word comes first.
        if (property == QLatin1String("background-color")) {
            if (auto c = firstColour(rule.value(QStringLiteral("background-color"))))
                return c;
            return firstColour(rule.value(QStringLiteral("background")));
        }
        return firstColour(rule.value(property));
    }

private:
    // The colour of the last rule that names one of the selectors alone (in the order given).
    std::optional<Rgb> plainColour(const QStringList& selectors, const QString& property) const {
        for (const QString& wanted : selectors) {
            // Rules are scanned from the last one, so a later rule for the same selector overrides
            // an earlier one. A rule that does not set the property is passed over, and the first
            // selector in the list that yields a colour wins.
            for (auto it = sheet_.rules.crbegin(); it != sheet_.rules.crend(); ++it) {
                if (!it->selectors.contains(wanted))
                    continue;
                if (auto c = own(*it, property))
                    return c;
            }
        }
        return std::nullopt;
    }

    const ParsedSheet& sheet_;
    std::optional<Rgb> globalText_;
    std::optional<Rgb> window_;
};

} // namespace

std::optional<Rgb> firstColour(const QString& value) {
    for (const QString& w : words(value)) {
        // The first colour-like word decides the result. A hex or rgb word returns its parsed
        // result, even when that is no colour. Any other function, "transparent" or "none" ends
        // the search with no colour. Plain words that are not colour names, such as solid or 2px,
        // are skipped.
        if (w.startsWith(QLatin1Char('#')))
            return hexColour(w);
        if (w.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive))
            return functionColour(w);
        if (w.contains(QLatin1Char('(')) || w == QLatin1String("transparent") ||
            w == QLatin1String("none"))
            return std::nullopt;
        if (auto c = namedColour(w))
            return c;
    }
    return std::nullopt;
}

double relativeLuminance(Rgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        // sRGB channel linearisation with the WCAG constants; 128 gives s ≈ 0.502 and a linear
        // value of about 0.216.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrastRatio(Rgb a, Rgb b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The ratio ranges from 1 for equal colours up to 21 for black on white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<ContrastPair> LegibilityReport::failures(double least) const {
    QList<ContrastPair> out;
    for (const ContrastPair& p : pairs)
        if (p.ratio < least)
            out << p;
    return out;
}

ContrastPair LegibilityReport::weakest() const {
    ContrastPair w;
    // Starting at 21, the highest possible ratio, means a report with no pairs returns a default
    // pair with ratio 21. Because the test is strict, the first of several equally weak pairs is
    // kept.
    w.ratio = 21;
    for (const ContrastPair& p : pairs)
        if (p.ratio < w.ratio)
            w = p;
    return w;
}

LegibilityReport checkLegibility(const ParsedSheet& sheet) {
    LegibilityReport report;
    const Resolver resolve(sheet);
    const QString color = QStringLiteral("color");
    const QString background = QStringLiteral("background-color");
    const QString selColor = QStringLiteral("selection-color");
    const QString selBackground = QStringLiteral("selection-background-color");
    for (const Rule& rule : sheet.rules) {
        const auto ownText = resolve.own(rule, color);
        const auto ownBack = resolve.own(rule, background);
        const auto ownSelText = resolve.own(rule, selColor);
        const auto ownSelBack = resolve.own(rule, selBackground);
        for (const QString& selector : rule.selectors) {
            const SelectorParts parts = partsOf(selector);
            // A text pair is checked when the rule sets either colour. A background alone is
            // skipped for widgets and parts that draw no text, as in QSlider::handle { background:
            // red }.
            if ((ownText || ownBack) && (ownText || !drawsNoText(parts))) {
                // The missing side comes from inherited; when that finds nothing, the pair is not
                // recorded.
                const auto fg = ownText ? ownText : resolve.inherited(parts, color);
                const auto bg = ownBack ? ownBack : resolve.inherited(parts, background);
                if (fg && bg)
                    report.pairs << ContrastPair{selector, QStringLiteral("text"),  *fg,
                                                 *bg,      contrastRatio(*fg, *bg), rule.line};
            }
            // Selection colours are checked for every selector, including those that draw no text.
            if (ownSelText || ownSelBack) {
                const auto fg = ownSelText ? ownSelText : resolve.inherited(parts, selColor);
                const auto bg = ownSelBack ? ownSelBack : resolve.inherited(parts, selBackground);
                if (fg && bg)
                    report.pairs << ContrastPair{selector, QStringLiteral("selection"), *fg,
                                                 *bg,      contrastRatio(*fg, *bg),     rule.line};
            }
        }
    }
    return report;
}

} // namespace skins
