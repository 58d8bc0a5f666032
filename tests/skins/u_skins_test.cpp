// Styles on the real windows: every shipped style on the main window, the style dialog with
// its preview, and the equalizer, grabbed offscreen (kept in test-output/skins, or in the
// folder VASKELO_SKIN_SHOTS names, for a look by eye) and measured on the grabbed pixels; the
// choice made in the dialog is what the next start shows; a broken style file gives the
// default style and a message.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playlist/PlaylistModel.h"
#include "playlist/u_PlaylistView.h"
#include "skins/Legibility.h"
#include "skins/SkinCatalog.h"
#include "skins/u_Styles.h"
#include "sound/Spectrum.h"
#include "sound/u_Equalizer.h"
#include "sound/u_SpectrumBox.h"
#include "sound/u_SpectrumView.h"
#include "support/Fifo.h"
#include "support/GuiApp.h"
#include "support/ModalAnswers.h"
#include "support/TestSupport.h"
#include "widgets/u_SkinApply.h"
#include "widgets/u_SkinPicker.h"
#include "widgets/u_SkinPreview.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

QString shipped() {
    return testsupport::sourceDir() + QStringLiteral("/resources/styles/");
}

bool installStyles(const QString& appDir) {
    const QString folder = appDir + QStringLiteral("styles/");
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& name : skins::skinNames(shipped()))
        if (!QFile::copy(shipped() + name + QStringLiteral(".qss"),
                         folder + name + QStringLiteral(".qss")))
            return false;
    return true;
}

QString shotFolder() {
    const QString folder = qEnvironmentVariableIsEmpty("VASKELO_SKIN_SHOTS")
                               ? QStringLiteral(VASKELO_BUILD_DIR "/test-output/skins/")
                               : qEnvironmentVariable("VASKELO_SKIN_SHOTS") + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

double contrast(QRgb a, QRgb b) {
    return skins::contrastRatio({qRed(a), qGreen(a), qBlue(a)}, {qRed(b), qGreen(b), qBlue(b)});
}

double strongestContrast(const QImage& image, const QRect& area, QRgb against) {
    double best = 1;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrast(image.pixel(x, y), against));
    return best;
}

using Answerer = testsupport::MessageAnswerer;

void showAndStart(TForm1& f) {
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
}

// Each plain text label of the window, measured on the window's grab: its glyphs against
// the surface they stand on. Labels coloured by the program itself are left out.
void expectLabelsRead(QWidget* window, const QImage& image, const QString& style) {
    int measured = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() != window || !label->isVisible() || label->text().trimmed().isEmpty() ||
            !label->styleSheet().isEmpty() || label->width() < 8 || label->height() < 8)
            continue;
        // Only what is in sight: a scroll area may show part of a label.
        const QRect seen = label->visibleRegion().boundingRect();
        if (seen.height() < label->height() || seen.width() < 8)
            continue;
        const QRect area(label->mapTo(window, QPoint(0, 0)), label->size());
        const QRgb surface = image.pixel(area.topLeft() + QPoint(1, 1));
        const double best = strongestContrast(image, area.adjusted(1, 1, -1, -1), surface);
        EXPECT_GE(best, 4.5) << style.toStdString() << ": " << window->objectName().toStdString()
                             << " label " << label->objectName().toStdString() << " \""
                             << label->text().left(30).toStdString() << "\"";
        ++measured;
    }
    EXPECT_GT(measured, 0) << window->objectName().toStdString();
}

// The frame of an unticked box stands out from the surface around it.
void expectUntickedBoxReads(QWidget* window, const QImage& image, QCheckBox* box,
                            const QString& style) {
    ASSERT_NE(box, nullptr);
    QStyleOptionButton option;
    option.initFrom(box);
    QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    indicator.translate(box->mapTo(window, QPoint(0, 0)));
    const QPoint outside = box->mapTo(window, QPoint(box->width() - 1, 0));
    EXPECT_GE(strongestContrast(image, indicator, image.pixel(outside)), 3.0)
        << style.toStdString() << ": " << box->objectName().toStdString();
}

// The colour a rule of the sheet (found by its selector) gives the property.
QRgb sheetColour(const QString& style, const QString& selector, const QString& property) {
    const skins::LoadedSheet sheet = skins::loadSheet(skins::sheetPath(style));
    for (const skins::Rule& r : sheet.parsed.rules)
        if (r.selectors.contains(selector))
            if (const auto c = skins::firstColour(r.value(property)))
                return qRgb(c->r, c->g, c->b);
    ADD_FAILURE() << style.toStdString() << ": no " << property.toStdString() << " for "
                  << selector.toStdString();
    return 0;
}

bool showsColour(const QImage& image, const QRect& area, QRgb wanted) {
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(wanted)) <= 8 &&
                std::abs(qGreen(p) - qGreen(wanted)) <= 8 &&
                std::abs(qBlue(p) - qBlue(wanted)) <= 8)
                return true;
        }
    return false;
}

// Bars 20 pixels high on the spectrum panel, then a silent frame (bars sink 3 pixels, peak
// marks 1), grabbed: background at the top, bar at the bottom and the peak mark above the
// sunken bar, all in the first column.
std::array<QRgb, 3> spectrumFrame(TForm1& f) {
    auto* box = f.findChild<QWidget*>(QStringLiteral("PB_Spectrum"));
    auto* view = f.findChild<SpectrumView*>();
    if (!box || !view || !view->spectrum() || box->height() < 30) {
        ADD_FAILURE() << "no spectrum panel to draw on";
        return {};
    }
    std::array<float, TSpectrum::kFftValues> fft{};
    for (size_t i = 5; i < 134; ++i)
        fft[i] = 0.04f;
    view->spectrum()->Draw(fft.data());
    fft.fill(0);
    view->spectrum()->Draw(fft.data());
    view->showChanges();
    const QImage shot = box->grab().toImage();
    const int h = shot.height();
    // The position timer may add a silent frame of its own: the mark is the first pixel from
    // the top that is not background.
    int mark = 0;
    while (mark < h - 1 && shot.pixel(1, mark) == shot.pixel(1, 0))
        ++mark;
    EXPECT_LT(h - mark, 21) << "the mark stands above the bars";
    return {shot.pixel(1, 0), shot.pixel(1, h - 1), shot.pixel(1, mark)};
}

// A click on the "Equalizer" label, as the user switches the equalizer on or off.
void switchEqualizer(TForm1& f, bool on) {
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, on ? 0 : 1);
    auto* label = f.findChild<QLabel*>(QStringLiteral("lbl_callEqualizer"));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                        label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, -1), on ? 1 : 0);
}

// The "Equalizer" label on and off: on, it shows the style's colour for it, readable on the
// window; off, that colour is gone.
void expectEqualizerLabel(TForm1& f, const QString& style) {
    auto* label = f.findChild<QLabel*>(QStringLiteral("lbl_callEqualizer"));
    ASSERT_NE(label, nullptr);
    const QRgb on =
        sheetColour(style, QStringLiteral("QLabel#lbl_callEqualizer[equalizerOn=\"true\"]"),
                    QStringLiteral("color"));
    const QRect area(label->mapTo(&f, QPoint(0, 0)), label->size());
    switchEqualizer(f, true);
    QApplication::processEvents();
    QImage image = f.grab().toImage();
    image.copy(area.adjusted(-60, -8, 160, 8))
        .save(shotFolder() + style + QStringLiteral("-equalizer-on.png"));
    const QRgb surface = image.pixel(area.topLeft() + QPoint(1, 1));
    EXPECT_TRUE(showsColour(image, area, on)) << style.toStdString() << ": equalizer on";
    EXPECT_GE(strongestContrast(image, area.adjusted(1, 1, -1, -1), surface), 4.5)
        << style.toStdString() << ": equalizer on";
    EXPECT_GE(contrast(on, surface), 4.5) << style.toStdString();
    switchEqualizer(f, false);
    QApplication::processEvents();
    image = f.grab().toImage();
    EXPECT_FALSE(showsColour(image, area, on)) << style.toStdString() << ": equalizer off";
}

class Styles : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        Language = 1;
        ASSERT_TRUE(home_.ok());
        ASSERT_TRUE(installStyles(home_.path()));
        qApp->setStyleSheet(QString());
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    testsupport::ScratchHome home_;
};

} // namespace

TEST_F(Styles, EveryStyleOnEveryWindowReads) {
    TForm1 f(home_.path());
    f.resize(1000, 640);
    showAndStart(f);
    // A list long enough to scroll, some rows ticked and one selected, as in daily use.
    QList<PlaylistRow> rows;
    QStringList titles;
    for (int i = 0; i < 60; ++i) {
        PlaylistRow row;
        row.caption = QString::number(i + 1);
        row.name = QStringLiteral("Künstler %1 - Titel %1.mp3").arg(i + 1);
        row.folder = QStringLiteral("/home/musik/Alben/Sammlung %1/").arg(i / 10 + 1);
        row.checked = i % 3 == 0;
        rows << row;
        titles << row.name;
    }
    f.playlist()->append(rows);
    f.listView()->selectRow(2);
    Tfrm_Styles dialog(&f);
    dialog.picker()->preview()->setVolume(60);
    dialog.picker()->preview()->setPlaylistTitles(titles);
    dialog.show();
    QMenu* extras = f.findChild<QMenu*>(QStringLiteral("Extras1"));
    ASSERT_NE(extras, nullptr);
    TfrmEqualizer equalizer(&f);
    equalizer.show();
    const QStringList names = skins::skinNames();
    ASSERT_GE(names.size(), 12);
    EXPECT_EQ(dialog.picker()->list()->count(), names.size());
    const QString folder = shotFolder();
    for (const QString& name : names) {
        ASSERT_TRUE(applySkin(name).isEmpty()) << name.toStdString();
        EXPECT_EQ(appliedSkin(), name);
        // The sheet is the style's whole file, on every window at once.
        EXPECT_EQ(qApp->styleSheet().toUtf8(), readFile(skins::sheetPath(name)));
        QApplication::processEvents();
        const struct {
            QWidget* window;
            const char* shot;
        } windows[] = {{&f, "main"}, {&dialog, "dialog"}, {&equalizer, "equalizer"}};
        for (const auto& w : windows) {
            const QImage image = w.window->grab().toImage();
            image.save(folder + name + QLatin1Char('-') + QLatin1String(w.shot) +
                       QStringLiteral(".png"));
            expectLabelsRead(w.window, image, name);
        }
        const QImage main = f.grab().toImage();
        expectUntickedBoxReads(&f, main, f.findChild<QCheckBox*>(QStringLiteral("cb_Vordergrund")),
                               name);
        extras->grab().save(folder + name + QStringLiteral("-menu.png"));
        // The playlist's scroll handle stands out from its track.
        QScrollBar* bar = f.listView()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << name.toStdString();
        const QImage barImage = bar->grab().toImage();
        const QRgb track = barImage.pixel(bar->width() / 2, bar->height() - 3);
        EXPECT_GE(strongestContrast(barImage, QRect(0, 0, bar->width(), 30), track), 3.0)
            << name.toStdString();
        // The spectrum panel is drawn in the style's colours, not as a white box.
        const QString box = QStringLiteral("QWidget#PB_Spectrum");
        const std::array<QRgb, 3> frame = spectrumFrame(f);
        EXPECT_EQ(frame[0], sheetColour(name, box, QStringLiteral("qproperty-backcolor")))
            << name.toStdString();
        EXPECT_EQ(frame[1], sheetColour(name, box, QStringLiteral("qproperty-barcolor")))
            << name.toStdString();
        EXPECT_EQ(frame[2], sheetColour(name, box, QStringLiteral("qproperty-peakcolor")))
            << name.toStdString();
        expectEqualizerLabel(f, name);
    }
    // Without any sheet the plain look returns: black bars on white, the label's fixed green.
    qApp->setStyleSheet(QString());
    QApplication::processEvents();
    const std::array<QRgb, 3> plain = spectrumFrame(f);
    EXPECT_EQ(plain[0], qRgb(255, 255, 255));
    EXPECT_EQ(plain[1], qRgb(0, 0, 0));
    switchEqualizer(f, true);
    auto* label = f.findChild<QLabel*>(QStringLiteral("lbl_callEqualizer"));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("#008000")));
    // A style chosen then takes over the label's colour again.
    ASSERT_TRUE(applySkin(names.first()).isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(label->styleSheet().isEmpty());
    EXPECT_TRUE(label->property("equalizerOn").toBool());
}

// What is chosen in the dialog is stored at once, and a new main window reading the settings
// file afresh shows it; the tool, another process, sees the same choice.
TEST_F(Styles, ChoiceInTheDialogSurvivesARestart) {
    const QStringList names = skins::skinNames(shipped());
    const int paper = int(names.indexOf(QStringLiteral("Paper")));
    ASSERT_GT(paper, 0);
    {
        TForm1 f(home_.path());
        showAndStart(f);
        Tfrm_Styles dialog(&f);
        dialog.show();
        QListWidget* list = dialog.picker()->list();
        ASSERT_EQ(list->count(), names.size());
        EXPECT_EQ(list->currentRow(), 0); // nothing stored yet: the default's position
        list->setCurrentRow(paper);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(appliedSkin(), QStringLiteral("Paper"));
        EXPECT_EQ(iniString(SettingsKeys::kSettings, SettingsKeys::kSkin, {}), "Paper");
        EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kSkinIndex, -1), paper);
        // A click on another entry applies it too; closing stores the selected one again.
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_EQ(appliedSkin(), names[1]);
        list->setCurrentRow(paper);
        QTest::keyClick(list, Qt::Key_Enter);
        dialog.accept();
        f.ac_beenden();
    }
    qApp->setStyleSheet(QString());
    const auto r = testsupport::run(testsupport::toolPath(),
                                    {"skins", "list", "--folder", home_.path() + "styles"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QByteArray::number(paper) + "\tPaper\tchosen\n")) << r.out.data();

    TForm1 again(home_.path());
    EXPECT_EQ(appliedSkin(), QStringLiteral("Paper"));
    EXPECT_EQ(qApp->styleSheet().toUtf8(), readFile(home_.path() + "styles/Paper.qss"));
    {
        Tfrm_Styles dialog(&again);
        EXPECT_EQ(dialog.picker()->list()->currentRow(), paper);
    }
    // A style added since moves Paper down the list: the dialog still selects Paper by its
    // name, and closing it leaves the choice as it was.
    ASSERT_TRUE(writeFile(home_.path() + "styles/Amber.qss", readFile(shipped() + "Ember.qss")));
    Tfrm_Styles dialog(&again);
    EXPECT_EQ(dialog.picker()->list()->currentItem()->text(), QStringLiteral("Paper"));
    dialog.reject();
    EXPECT_EQ(iniString(SettingsKeys::kSettings, SettingsKeys::kSkin, {}), "Paper");
}

// A style whose file cannot be used gives the default style and, once the window stands, a
// message naming the file and the reason; the choice stays, so a mended file comes back.
TEST_F(Styles, BrokenStyleFileFallsBackWithAMessage) {
    const QString folder = home_.path() + QStringLiteral("styles/");
    const QByteArray defaultSheet = readFile(folder + "Cyan Dusk.qss");
    ASSERT_TRUE(writeFile(folder + "Truncated.qss", defaultSheet.left(defaultSheet.size() / 2)));
    ASSERT_TRUE(writeFile(folder + "Binary.qss", testsupport::fakePng(3000)));
    ASSERT_TRUE(writeFile(folder + "Huge.qss", defaultSheet.repeated(600)));
    ASSERT_TRUE(testsupport::makeFifo(folder + "Pipe.qss"));
    ASSERT_TRUE(QDir().mkpath(folder + "Folder.qss"));
    const struct {
        const char* skin;
        const char* reason;
    } cases[] = {
        {"Truncated", "Zeile"},         {"Binary", "UTF-8"},  {"Huge", "512 KiB"},
        {"Pipe", "Truncated"},          {"Folder", "Ordner"}, {"Missing", "nicht gefunden"},
        {"../styles/Paper", "Missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        // The start restores the settings from the copy the last end made; the choice is
        // changed there as well.
        QFile::remove(iniSavePath + QStringLiteral("vaskelo.ini"));
        setIniString(SettingsKeys::kSettings, SettingsKeys::kSkin, QString::fromUtf8(c.skin));
        qApp->setStyleSheet(QString());
        Answerer answers;
        bool inTime = false;
        {
            TForm1 f(home_.path());
            EXPECT_EQ(appliedSkin(), skins::kDefaultSkin);
            EXPECT_EQ(qApp->styleSheet().toUtf8(), defaultSheet);
            showAndStart(f);
            inTime = testsupport::runUntil([&] { return !answers.texts.isEmpty(); }, 3000);
        }
        ASSERT_TRUE(inTime);
        ASSERT_EQ(answers.texts.size(), 1);
        const QString text = answers.texts.first();
        EXPECT_TRUE(text.contains(QStringLiteral("Standardstil"))) << text.toStdString();
        if (QByteArray(c.skin).startsWith("../"))
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.skin))) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(folder + c.skin + ".qss")) << text.toStdString();
        if (QByteArray(c.reason) != "Truncated" && QByteArray(c.reason) != "Missing")
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        // The choice is kept for the day the file is mended.
        EXPECT_EQ(iniString(SettingsKeys::kSettings, SettingsKeys::kSkin, {}),
                  QString::fromUtf8(c.skin));
    }

    // Chosen in the dialog, a broken style is not applied; the default is shown and stored.
    QFile::remove(iniSavePath + QStringLiteral("vaskelo.ini"));
    setIniString(SettingsKeys::kSettings, SettingsKeys::kSkin, QStringLiteral("Graphite"));
    TForm1 f(home_.path());
    showAndStart(f);
    Tfrm_Styles dialog(&f);
    dialog.show();
    QListWidget* list = dialog.picker()->list();
    const auto broken = list->findItems(QStringLiteral("Truncated"), Qt::MatchExactly);
    ASSERT_EQ(broken.size(), 1);
    Answerer answers;
    list->setCurrentItem(broken.first());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts.first().contains(QStringLiteral("Zeile")));
    EXPECT_EQ(appliedSkin(), skins::kDefaultSkin);
    EXPECT_EQ(iniString(SettingsKeys::kSettings, SettingsKeys::kSkin, {}), skins::kDefaultSkin);
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, SettingsKeys::kSkinIndex, -1), 0);
    EXPECT_EQ(list->currentRow(), 0);
}

// Without any style file (a bare build folder) the window starts in plain Fusion, silently.
TEST_F(Styles, MissingDefaultFileStartsSilently) {
    QDir(home_.path() + QStringLiteral("styles")).removeRecursively();
    Answerer answers;
    {
        TForm1 f(home_.path());
        showAndStart(f);
        QTest::qWait(100);
    }
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
}

// The spectrum box takes only whole, opaque colours from a sheet: a sheet written by hand
// with a see-through or broken value keeps the colour the box had, and a sheet taken away
// brings the plain colours back.
TEST_F(Styles, SpectrumBoxTakesOnlyOpaqueColours) {
    const struct {
        const char* sheet;
        QColor back, bar;
    } cases[] = {
        {"qproperty-backColor: #102030; qproperty-barColor: #f0e0d0;", QColor(0x10, 0x20, 0x30),
         QColor(0xf0, 0xe0, 0xd0)},
        {"qproperty-backColor: rgba(16, 32, 48, 10); qproperty-barColor: #f0e0d0;",
         SpectrumBox::kPlainBack, QColor(0xf0, 0xe0, 0xd0)},
        {"qproperty-backColor: transparent; qproperty-barColor: nonsense;", SpectrumBox::kPlainBack,
         SpectrumBox::kPlainBar},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* box = new SpectrumBox(&window);
        box->setObjectName(QStringLiteral("PB_Spectrum"));
        QSignalSpy changed(box, &SpectrumBox::coloursChanged);
        qApp->setStyleSheet(QStringLiteral("QWidget#PB_Spectrum { %1 }").arg(c.sheet));
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(box->backColor(), c.back) << c.sheet;
        EXPECT_EQ(box->barColor(), c.bar) << c.sheet;
        EXPECT_EQ(box->peakColor(), SpectrumBox::kPlainPeak) << c.sheet;
        EXPECT_EQ(changed.isEmpty(),
                  c.back == SpectrumBox::kPlainBack && c.bar == SpectrumBox::kPlainBar)
            << c.sheet;
        qApp->setStyleSheet(QString());
        QApplication::processEvents();
        EXPECT_EQ(box->backColor(), SpectrumBox::kPlainBack) << c.sheet;
        EXPECT_EQ(box->barColor(), SpectrumBox::kPlainBar) << c.sheet;
    }
}
