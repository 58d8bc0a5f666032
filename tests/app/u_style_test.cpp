// The default style on real widgets: every control must stand out from the dark surfaces.
// Contrast is measured on grabbed pixels as a ratio of relative luminance (1 = same, 21 = black
// on white); 3 is the usual least for the parts of a control. The grabs are kept in the build
// folder's test-output/style for a look by eye.
#include "app/u_main.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QApplication* app() {
    static int argc = 1;
    static char name[] = "u_style_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* created = new QApplication(argc, argv);
        QFile sheet(QStringLiteral(VASKELO_SOURCE_DIR "/resources/styles/Cyan Dusk.qss"));
        if (sheet.open(QIODevice::ReadOnly))
            created->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        return created;
    }();
    return a;
}

double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of the area has against the given colour.
double strongestContrast(const QImage& image, const QRect& area, QRgb against) {
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixel(x, y), against));
    return best;
}

QImage grabbed(QWidget* w, const char* name) {
    const QImage image = w->grab().toImage();
    const QString folder = QStringLiteral(VASKELO_BUILD_DIR "/test-output/style/");
    QDir().mkpath(folder);
    image.save(folder + QString::fromUtf8(name) + QStringLiteral(".png"));
    return image;
}

// A dark window as the main window shows it.
struct Surface {
    QDialog window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QRgb background() { return grabbed(&window, "surface").pixel(2, 2); }
};

} // namespace

TEST(DefaultStyle, UntickedBoxStandsOutFromTheWindow) {
    app();
    Surface s;
    auto* box = new QCheckBox(QStringLiteral("Spectrum"));
    s.layout->addWidget(box);
    s.window.resize(200, 60);
    s.window.show();
    const QRgb background = s.background();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    ASSERT_FALSE(indicator.isEmpty());
    const QImage image = grabbed(box, "unticked-box");
    EXPECT_GE(strongestContrast(image, indicator, background), 3.0);
}

TEST(DefaultStyle, ListScrollBarAndHeaderBelongToTheDarkWindow) {
    app();
    Surface s;
    QStandardItemModel model(200, 2);
    for (int r = 0; r < 200; ++r) {
        auto* item = new QStandardItem(QString::number(r + 1));
        item->setCheckable(true);
        model.setItem(r, 0, item);
    }
    auto* view = new QTableView;
    view->setModel(&model);
    view->setColumnWidth(0, 60);
    view->setColumnWidth(1, 60); // leaves the header strip's empty end in sight
    s.layout->addWidget(view);
    s.window.resize(400, 300);
    s.window.show();
    const QRgb background = s.background();

    // The track is dark like the window, the handle stands out from the track.
    QScrollBar* bar = view->verticalScrollBar();
    const QImage barImage = grabbed(bar, "scroll-bar");
    const QRgb track = barImage.pixel(bar->width() / 2, bar->height() - 3);
    EXPECT_LT(contrast(track, background), 1.5);
    EXPECT_GE(strongestContrast(barImage, QRect(0, 0, bar->width(), 30), track), 3.0);

    // The header strip beyond the last column is dark too, not a light grey band.
    const QImage headerImage = grabbed(view->horizontalHeader(), "header-strip");
    const QRgb strip = headerImage.pixel(headerImage.width() - 5, headerImage.height() / 2);
    EXPECT_LT(contrast(strip, background), 1.5);

    // The list's unticked boxes read on the list's own surface.
    const QRect cell = view->visualRect(model.index(0, 0));
    const QImage listImage = grabbed(view->viewport(), "list-boxes");
    const QRgb cellBackground = listImage.pixel(cell.right() - 2, cell.bottom() - 2);
    EXPECT_GE(
        strongestContrast(listImage, cell.adjusted(0, 0, -cell.width() / 2, 0), cellBackground),
        3.0);
}

TEST(DefaultStyle, FileDialogSideBarIsReadable) {
    app();
    QFileDialog dialog(nullptr, QStringLiteral("Open"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(700, 450);
    dialog.show();
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    grabbed(&dialog, "file-dialog");
    const QImage image = grabbed(sidebar->viewport(), "file-dialog-sidebar");
    // The empty bottom of the side bar shows its surface; the text colour must read on it.
    const QRgb surface = image.pixel(4, image.height() - 4);
    const QRgb text = sidebar->palette().color(QPalette::Text).rgb();
    EXPECT_GE(contrast(surface, text), 4.5);
    EXPECT_LT(luminance(surface), 0.2); // dark like the rest of the style
}

TEST(DefaultStyle, MainWindowTickBoxesRead) {
    app();
    testsupport::ScratchHome home;
    // The window loads its style from the program folder, as an installed program does.
    ASSERT_TRUE(testsupport::installDefaultStyle(home.path()));
    TForm1 f(home.path());
    QSignalSpy started(&f, &TForm1::firstPaintDone);
    f.show();
    ASSERT_TRUE(started.wait(5000));
    grabbed(&f, "main-window");
    auto* onTop = f.findChild<QCheckBox*>(QStringLiteral("cb_Vordergrund"));
    ASSERT_NE(onTop, nullptr);
    ASSERT_FALSE(onTop->isChecked());
    QStyleOptionButton option;
    option.initFrom(onTop);
    const QRect indicator =
        onTop->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, onTop);
    const QImage image = grabbed(onTop, "main-window-unticked-box");
    const QRgb background = grabbed(onTop->parentWidget(), "main-window-bottom-bar").pixel(1, 1);
    EXPECT_GE(strongestContrast(image, indicator, background), 3.0);
}
