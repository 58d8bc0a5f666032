// The spectrum panel takes frames on every tick but repaints at most every 28 ms; the last
// frame of a burst still reaches the screen without another tick (a paused title must not
// freeze one frame behind).
#include "sound/Spectrum.h"
#include "sound/u_SpectrumView.h"
#include "support/GuiApp.h"

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <array>
#include <gtest/gtest.h>

namespace {

class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

void drawBars(TSpectrum& s, float height) {
    std::array<float, TSpectrum::kFftValues> fft{};
    for (size_t i = 5; i < 134; ++i)
        fft[i] = height;
    s.Draw(fft.data());
}

TEST(SpectrumView, TheLastFrameOfABurstIsShownWithoutAnotherTick) {
    testsupport::guiApp();
    QWidget box;
    box.resize(300, 60);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    SpectrumView view(&box);
    view.create(55);
    QTest::qWait(50);
    PaintCount count;
    box.installEventFilter(&count);

    drawBars(*view.spectrum(), 0.04f);
    view.showChanges(); // shown at once: nothing was repainted lately
    QCoreApplication::processEvents();
    const int afterFirst = count.paints;
    EXPECT_GE(afterFirst, 1);

    for (float h : {0.02f, 0.01f, 0.03f}) { // within a few milliseconds: held
        drawBars(*view.spectrum(), h);
        view.showChanges();
    }
    QTest::qWait(200); // no further tick comes
    EXPECT_GE(count.paints - afterFirst, 1) << "the held frame reaches the screen";
}

} // namespace
