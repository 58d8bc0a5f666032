// Style sheets: the structure check that decides whether a sheet is applied, the contrast
// check of its colours, reading sheet files that are not what their name says, the order of
// the style list, and the preview's rows. Every sheet the program ships must pass both checks.
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "skins/Legibility.h"
#include "skins/PreviewRows.h"
#include "skins/SkinCatalog.h"
#include "skins/SkinColours.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace skins;
using testsupport::writeFile;

namespace {

// Sets the global Language to 2 during static initialisation, before any test runs, so that the
// error texts below are compared in the wording these cases spell out.
const struct English {
    English() { Language = 2; }
} english;

// The shipped sheets in the source tree, given with a trailing slash as skinNames and sheetPath
// take their folders.
QString shippedFolder() {
    return testsupport::sourceDir() + QStringLiteral("/resources/styles/");
}

} // namespace

TEST(SkinSheet, SoundSheetsParseIntoRules) {
    // Braces inside the comment, inside the quoted url and inside the quoted attribute value must
    // not open or close blocks; the empty declaration after ";" is skipped, and blanks around
    // names and values are trimmed.
    const ParsedSheet s = parseSheet(
        QStringLiteral("/* a { comment } with braces */\n"
                       "QWidget, QLabel#x { color: #fff; background: url(\"a{b}.png\") #000 }\n"
                       "QPushButton[flat=\"}\"]:hover { border : 1px solid red ; ; }\n"));
    ASSERT_TRUE(s.ok()) << s.error.toStdString();
    ASSERT_EQ(s.rules.size(), 2);
    EXPECT_EQ(s.rules[0].selectors, (QStringList{"QWidget", "QLabel#x"}));
    EXPECT_EQ(s.rules[0].value("background"), QStringLiteral("url(\"a{b}.png\") #000"));
    EXPECT_EQ(s.rules[1].line, 3);
    EXPECT_EQ(s.rules[1].value("border"), QStringLiteral("1px solid red"));
}

TEST(SkinSheet, BrokenSheetsNameTheirLine) {
    const struct {
        const char* sheet;
        const char* error;
    } cases[] = {
        {"QWidget { color: red;\nQLabel { color: blue; }", "line 2: misplaced {"},
        {"QWidget { color: red; }\n}", "line 2: misplaced }"},
        {"QWidget { color: red; }\nQLabel { color: blue;", "line 2: } expected"},
        {"QWidget {\n color red; }", "line 2: : expected"},
        {"QWidget { : red; }", "line 1: misplaced :"},
        {"QWidget { co/lor: red; }", "line 1: misplaced co/lor"},
        {"QWidget { color: red; }\n/* unclosed", "line 2: */ expected"},
        {"QWidget { image: url(\"x.png); }", "line 1: \" expected"},
        {"QWidget { color: red; } QLabel", "line 1: { expected"},
        {"QWidget, { color: red; }", "line 1: misplaced ,"},
        {"{ color: red; }", "line 1: misplaced {"},
        {"/* only a comment */\n", "not a single rule"},
        {"", "not a single rule"},
    };
    // The error must match exactly, so an extra or missing word in the message fails the case.
    for (const auto& c : cases) {
        const ParsedSheet s = parseSheet(QString::fromUtf8(c.sheet));
        EXPECT_EQ(s.error, QString::fromUtf8(c.error)) << c.sheet;
    }
}

// firstColour takes the first colour in a value, after any width or style words. A three-digit hex
// doubles each digit (#abc gives aa, bb, cc), and names ignore case. rgba counts only at alpha
// 255. Gradients, palette references, transparent, five hex digits and channels above 255 give no
// colour.
TEST(SkinContrast, ColoursAndRatios) {
    const struct {
        const char* value;
        std::optional<Rgb> colour;
    } cases[] = {
        {"#1f2a33", Rgb{0x1f, 0x2a, 0x33}},
        {"#FfF", Rgb{255, 255, 255}},
        {"1px solid #abc", Rgb{0xaa, 0xbb, 0xcc}},
        {"rgb(1, 2, 3)", Rgb{1, 2, 3}},
        {"rgba(1,2,3,255)", Rgb{1, 2, 3}},
        {"rgba(1,2,3,100)", std::nullopt},
        {"White", Rgb{255, 255, 255}},
        {"transparent", std::nullopt},
        {"none", std::nullopt},
        {"palette(window)", std::nullopt},
        {"qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1 #000)", std::nullopt},
        {"#12345", std::nullopt},
        {"rgb(300, 0, 0)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstColour(QString::fromUtf8(c.value)), c.colour) << c.value;
    // The ratio runs from 1 for equal colours up to 21 for black on white.
    EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio({9, 9, 9}, {9, 9, 9}), 1.0, 1e-9);
    // The usual boundary: #767676 is the lightest grey that reads on white.
    EXPECT_GE(contrastRatio({0x76, 0x76, 0x76}, {255, 255, 255}), 4.5);
    EXPECT_LT(contrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), 4.5);
}

// A rule that sets only one of the two colours meets the other from the widget's plain rule,
// from the class it derives from, or from the window.
TEST(SkinContrast, InheritedColoursArePaired) {
    // The expected pairs: QMenu::item:disabled sets only #777777 and takes QMenu's white. The
    // hover row sets only the background #eeeeee and takes QWidget's #eeeeee as text, since
    // QAbstractItemView sets no color. QLabel:disabled takes the main window's black. The item
    // view's selection pairs selection-color with selection-background-color.
    const ParsedSheet s = parseSheet(QStringLiteral(
        "QMainWindow { background: #000000; color: #ffffff; }\n"
        "QWidget { color: #eeeeee; }\n"
        "QMenu { background: #ffffff; color: #000000; }\n"
        "QMenu::item:disabled { color: #777777; }\n"
        "QAbstractItemView { background: #101010; selection-background-color: #0000ff; "
        "selection-color: #ffffff; }\n"
        "QListView::item:hover { background: #eeeeee; }\n"
        "QLabel:disabled { color: #333333; }\n"
        "QSlider::handle { background: #111111; }\n"));
    ASSERT_TRUE(s.ok());
    const LegibilityReport r = checkLegibility(s);
    // Returns the first pair with this selector and kind; if there is none, a failure is recorded
    // and an empty pair is returned, so the comparison that follows fails instead of the test
    // stopping.
    auto find = [&](const QString& selector, const QString& what) {
        for (const ContrastPair& p : r.pairs)
            if (p.selector == selector && p.what == what)
                return p;
        ADD_FAILURE() << "no pair for " << selector.toStdString();
        return ContrastPair{};
    };
    EXPECT_EQ(find("QMenu::item:disabled", "text").background, (Rgb{255, 255, 255}));
    EXPECT_EQ(find("QListView::item:hover", "text").foreground, (Rgb{0xee, 0xee, 0xee}));
    EXPECT_EQ(find("QLabel:disabled", "text").background, (Rgb{0, 0, 0}));
    EXPECT_EQ(find("QAbstractItemView", "selection").background, (Rgb{0, 0, 255}));
    // A slider handle draws no text: nothing to pair.
    for (const ContrastPair& p : r.pairs)
        EXPECT_NE(p.selector, QStringLiteral("QSlider::handle"));
    // The list is sorted because only which rules fail is checked, not their order. #777777 on
    // white falls just under 4.5, #eeeeee on #eeeeee gives 1, and #333333 on black is far too
    // dark.
    QStringList failing;
    for (const ContrastPair& p : r.failures())
        failing << p.selector;
    failing.sort();
    EXPECT_EQ(failing,
              (QStringList{"QLabel:disabled", "QListView::item:hover", "QMenu::item:disabled"}));
}

TEST(SkinCatalog, ListsSheetsWithTheDefaultFirst) {
    testsupport::ScratchHome home;
    const QString folder = home.path() + "styles/";
    ASSERT_TRUE(QDir().mkpath(folder + "Folder.qss"));
    for (const char* name :
         {"zeta.qss", "Alpha.qss", "Cyan Dusk.qss", "beta.qss", "notes.txt", "Alpha.qss.bak"})
        ASSERT_TRUE(writeFile(folder + name, "QWidget { color: red; }"));
    ASSERT_TRUE(testsupport::makeFifo(folder + "Pipe.qss"));
    EXPECT_EQ(skinNames(folder), (QStringList{"Cyan Dusk", "Alpha", "beta", "zeta"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(skinNames(home.path() + "missing/").isEmpty());
}

TEST(SkinCatalog, NamesCannotLeaveTheFolder) {
    // The name is trimmed and given the .qss ending. An empty result marks a refused name: one
    // that is blank, holds / or \, or starts with a dot.
    EXPECT_EQ(sheetPath(" Paper ", "/s"), QStringLiteral("/s/Paper.qss"));
    for (const char* name : {"", "  ", "../x", "a/b", "a\\b", ".hidden", ".."})
        EXPECT_TRUE(sheetPath(QString::fromUtf8(name), "/s").isEmpty()) << name;
}

// Files under a style's name that are no style sheet are refused with a reason, at once.
TEST(SkinCatalog, HostileSheetFilesAreRefused) {
    testsupport::ScratchHome home;
    const QString f = home.path();
    const QByteArray good = "QWidget { color: #fff; background: #000; }\n";
    ASSERT_TRUE(writeFile(f + "truncated.qss", good.left(good.size() / 2)));
    // The bytes \xfc and \xdf are not valid UTF-8. The literal is split because a hex escape takes
    // every hex digit after it, so \xdfe would swallow the "e".
    ASSERT_TRUE(writeFile(f + "latin1.qss", "QWidget { color: #fff; } /* Gr\xfc\xdf"
                                            "e */"));
    // The explicit length of 25 keeps the trailing NUL byte, which the plain const char*
    // constructor would drop.
    ASSERT_TRUE(writeFile(f + "nul.qss", QByteArray("QWidget { color: #fff; }\0", 25)));
    // One copy more than fits in kMaxSheetBytes, so the file exceeds the limit whatever the
    // division leaves over.
    ASSERT_TRUE(writeFile(f + "huge.qss", good.repeated(int(kMaxSheetBytes / good.size()) + 1)));
    ASSERT_TRUE(writeFile(f + "png.qss", testsupport::fakePng(2000)));
    ASSERT_TRUE(writeFile(f + "empty.qss", ""));
    ASSERT_TRUE(QDir().mkpath(f + "folder.qss"));
    // Opening a FIFO for reading can wait until something writes to it. Each load therefore runs
    // under returnsWithin, with a 3000 ms limit and the FIFO's path, and done is false if the load
    // did not come back in time.
    ASSERT_TRUE(testsupport::makeFifo(f + "fifo.qss"));
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"truncated.qss", "line 1: } expected"}, {"latin1.qss", "not valid UTF-8 text"},
        {"nul.qss", "not valid UTF-8 text"},     {"huge.qss", "larger than 512 KiB"},
        {"empty.qss", "not a single rule"},      {"folder.qss", "is a folder"},
        {"fifo.qss", "not a regular file"},      {"missing.qss", "not found"},
    };
    for (const auto& c : cases) {
        bool done = testsupport::returnsWithin(3000, f + "fifo.qss", [&] {
            const LoadedSheet s = loadSheet(f + c.file);
            EXPECT_FALSE(s.ok()) << c.file;
            EXPECT_TRUE(s.error.contains(QString::fromUtf8(c.error))) << s.error.toStdString();
            // A refused file yields either no text or text that did not parse, so nothing rejected
            // looks like a usable sheet.
            EXPECT_TRUE(s.text.isEmpty() || !s.parsed.ok()) << c.file;
        });
        EXPECT_TRUE(done) << c.file;
    }
    // The fake PNG only has to be refused; its message is not checked.
    const LoadedSheet png = loadSheet(f + "png.qss");
    EXPECT_FALSE(png.ok());
}

// With nothing stored, the default name and index 0 come back. storeSkinChoice writes both keys,
// and a blank name or a negative index read back is replaced by these defaults again.
TEST(SkinCatalog, StoredChoiceAndItsDefaults) {
    testsupport::ScratchHome home;
    setupDirectories(home.path());
    EXPECT_EQ(storedSkin(), kDefaultSkin);
    EXPECT_EQ(storedSkinIndex(), 0);
    storeSkinChoice(QStringLiteral("Paper"), 10);
    EXPECT_EQ(iniString(SettingsKeys::kSettings, SettingsKeys::kSkin, {}), "Paper");
    EXPECT_EQ(storedSkinIndex(), 10);
    setIniString(SettingsKeys::kSettings, SettingsKeys::kSkin, QStringLiteral("   "));
    setIniString(SettingsKeys::kSettings, SettingsKeys::kSkinIndex, QStringLiteral("-4"));
    EXPECT_EQ(storedSkin(), kDefaultSkin);
    EXPECT_EQ(storedSkinIndex(), 0);
}

TEST(SkinPreviewRows, SampleRowsOrPlaylistTitles) {
    // Each title has blanks on both sides, so the trimming of shown titles can be checked.
    auto titles = [](int n) {
        QStringList t;
        for (int i = 0; i < n; ++i)
            t << QStringLiteral("  title %1.mp3 ").arg(i);
        return t;
    };
    // Up to 5 playlist rows give the 15 sample rows. From 6 rows on, the titles are shown without
    // the first one, so 6 give 5 rows, and at most 16 are shown, so 17 and 40 both give 16.
    const struct {
        int playlistRows;
        bool showsTitles;
        int rows;
    } cases[] = {{0, false, 15}, {5, false, 15}, {6, true, 5}, {17, true, 16}, {40, true, 16}};
    for (const auto& c : cases) {
        const PreviewRows p = previewRows(titles(c.playlistRows));
        EXPECT_EQ(p.titles, c.showsTitles) << c.playlistRows;
        EXPECT_EQ(p.rows.size(), c.rows) << c.playlistRows;
    }
    const PreviewRows sample = previewRows({});
    // Each sample row has a number, counted from 1 to 15, and two column texts.
    EXPECT_EQ(sample.rows.first(), (QStringList{"1", "Column text 1", "Column text 2"}));
    EXPECT_EQ(sample.rows.last().first(), QStringLiteral("15"));
    // The playlist's first row is not shown; the rest are numbered from 1, trimmed.
    const PreviewRows list = previewRows(titles(40));
    EXPECT_EQ(list.rows.first(), (QStringList{"1", "title 1.mp3"}));
    EXPECT_EQ(list.rows.last(), (QStringList{"16", "title 16.mp3"}));
}

// Every style the program ships parses, and its texts read on their backgrounds.
TEST(ShippedStyles, EveryStyleParsesAndReads) {
    const QStringList names = skinNames(shippedFolder());
    // At least 12 styles ship, with the default first as the style list orders them.
    ASSERT_GE(names.size(), 12);
    EXPECT_EQ(names.first(), kDefaultSkin);
    for (const QString& name : names) {
        const LoadedSheet sheet = loadSheet(sheetPath(name, shippedFolder()));
        ASSERT_TRUE(sheet.ok()) << name.toStdString() << ": " << sheet.error.toStdString();
        const LegibilityReport report = checkLegibility(sheet.parsed);
        // At least 40 pairs per sheet are required, so a sheet the check mostly fails to pair
        // cannot pass by having little to measure.
        EXPECT_GE(report.pairs.size(), 40) << name.toStdString();
        // Each failing pair is reported with its colours and ratio, so one run lists every weak
        // colour of every style.
        for (const ContrastPair& p : report.failures())
            ADD_FAILURE() << name.toStdString() << ": " << p.selector.toStdString() << " "
                          << p.foreground.name().toStdString() << " on "
                          << p.background.name().toStdString() << " = " << p.ratio;
    }
}

// What the program colours itself in every style: the "Equalizer" label while the equalizer is
// on reads as text on the window, and the spectrum's bars and peak marks stand out from the
// panel's background like any other mark without text.
TEST(ShippedStyles, EqualizerLabelAndSpectrumColoursRead) {
    // The selector is written exactly as the sheets spell it, since a pair is found only by an
    // equal string.
    const QString equalizerOn = QStringLiteral("QLabel#lbl_callEqualizer[equalizerOn=\"true\"]");
    for (const QString& name : skinNames(shippedFolder())) {
        const LoadedSheet sheet = loadSheet(sheetPath(name, shippedFolder()));
        ASSERT_TRUE(sheet.ok()) << name.toStdString();
        const LegibilityReport report = checkLegibility(sheet.parsed);
        int seen = 0;
        for (const ContrastPair& p : report.pairs) {
            if (p.selector != equalizerOn)
                continue;
            ++seen;
            EXPECT_GE(p.ratio, kLeastTextContrast) << name.toStdString();
            // Against the window's own colour, where the label stands.
            EXPECT_EQ(p.background, *skinColours(sheet.parsed).window) << name.toStdString();
        }
        // Exactly one pair is expected for the label; none would mean its colour went unchecked.
        EXPECT_EQ(seen, 1) << name.toStdString() << ": the label's colour is not checked";
        const Rule* box = nullptr;
        // If several rules name the spectrum widget, the last one counts.
        for (const Rule& r : sheet.parsed.rules)
            if (r.selectors.contains(QStringLiteral("QWidget#PB_Spectrum")))
                box = &r;
        ASSERT_NE(box, nullptr) << name.toStdString();
        const auto back = firstColour(box->value(QStringLiteral("qproperty-backcolor")));
        const auto bar = firstColour(box->value(QStringLiteral("qproperty-barcolor")));
        const auto peak = firstColour(box->value(QStringLiteral("qproperty-peakcolor")));
        ASSERT_TRUE(back && bar && peak) << name.toStdString();
        // The bound of 3.0 for these marks, which carry no text, is set here by hand rather than
        // taken from kLeastTextContrast.
        EXPECT_GE(contrastRatio(*bar, *back), 3.0) << name.toStdString();
        EXPECT_GE(contrastRatio(*peak, *back), 3.0) << name.toStdString();
    }
}

// A label coloured by a property selector is paired with the window it stands on, and a
// colour too weak for it is reported.
TEST(SkinContrast, PropertySelectorsArePaired) {
    // The main window's own pair reads, so the one failure is the green label against the window's
    // #1f2a33, below even 3.0.
    const ParsedSheet s =
        parseSheet(QStringLiteral("QMainWindow { background: #1f2a33; color: #d8e6ec; }\n"
                                  "QLabel#eq[on=\"true\"] { color: #008000; }\n"));
    ASSERT_TRUE(s.ok());
    const QList<ContrastPair> weak = checkLegibility(s).failures();
    ASSERT_EQ(weak.size(), 1);
    EXPECT_EQ(weak[0].selector, QStringLiteral("QLabel#eq[on=\"true\"]"));
    EXPECT_EQ(weak[0].background.name(), QStringLiteral("#1f2a33"));
    EXPECT_LT(weak[0].ratio, 3.0);
}

// The sheets are written from one template; a hand edit of one of them would drift.
TEST(ShippedStyles, SheetsMatchTheirTemplate) {
    // The generator is run in check mode with the system python3; a nonzero exit fails the test
    // and prints the generator's output.
    const testsupport::RunResult r =
        testsupport::run(QStringLiteral("/usr/bin/python3"),
                         {testsupport::sourceDir() + QStringLiteral("/scripts/make-skins.py"),
                          QStringLiteral("--check")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
}

// The palette's colours come from the sheet's plain rules.
TEST(SkinColours, ReadFromThePlainRules) {
    // The window comes from the QMainWindow/QDialog background, and windowText from the plain
    // QWidget color #dddddd rather than the main window's #eeeeee. Base, text and the selection
    // colours come from the QLineEdit/QAbstractItemView rule, button from QPushButton, and
    // disabled text from QWidget:disabled.
    const ParsedSheet s = parseSheet(
        QStringLiteral("QMainWindow, QDialog { background: #101010; color: #eeeeee; }\n"
                       "QWidget { color: #dddddd; }\n"
                       "QWidget:disabled { color: #888888; }\n"
                       "QLineEdit, QAbstractItemView { background: #000000; color: #ffffff; "
                       "selection-background-color: #0000ff; selection-color: #ffff00; }\n"
                       "QPushButton { background: #333333; }\n"));
    ASSERT_TRUE(s.ok());
    const SkinColours c = skinColours(s);
    EXPECT_EQ(c.window, (Rgb{0x10, 0x10, 0x10}));
    EXPECT_EQ(c.windowText, (Rgb{0xdd, 0xdd, 0xdd}));
    EXPECT_EQ(c.base, (Rgb{0, 0, 0}));
    EXPECT_EQ(c.text, (Rgb{255, 255, 255}));
    EXPECT_EQ(c.button, (Rgb{0x33, 0x33, 0x33}));
    EXPECT_EQ(c.buttonText, c.windowText); // not set: the window's text
    EXPECT_EQ(c.highlight, (Rgb{0, 0, 255}));
    EXPECT_EQ(c.highlightedText, (Rgb{255, 255, 0}));
    EXPECT_EQ(c.disabledText, (Rgb{0x88, 0x88, 0x88}));
    // No rule sets a tooltip colour, so it stays empty rather than falling back to another colour.
    EXPECT_FALSE(c.toolTipBase.has_value());
}
