// The cut editor's opening on long titles: from opening the title to the first scanned
// columns, once for the editor logic alone and once for the real window (shown offscreen
// unless a display is asked for): from constructing it to the first paint of the waveform
// that has columns to show.
// usage: bench_cut_scan FILE [FILE ...]
#include "BenchHarness.h"
#include "audio/bass.h"
#include "cutmodule/CutEditor.h"
#include "cutmodule/u_schneidmodul.h"
#include "playlist/PositionStore.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

bool hasColumns(const WaveformScanner* s) {
    for (int64_t x = 0; s && x < 16; ++x)
        if (s->left(x) > 0 || s->right(x) > 0)
            return true;
    return false;
}

// Notes the first paint of the waveform that happens while columns are there to draw.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const WaveformScanner* s) : scanner_(s) {}
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && hasColumns(scanner_))
            painted = true;
        return QObject::eventFilter(o, e);
    }

private:
    const WaveformScanner* scanner_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [FILE ...]\n", argv[0]);
        return 2;
    }
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    QTemporaryDir dir;
    qputenv("VASKELO_DATA_DIR", dir.path().toUtf8());
    PositionStore positions;
    positions.createVaskeloTables(dir.path() + QStringLiteral("/vaskelo.db"));
    for (int i = 1; i < argc; ++i) {
        const QString file = QString::fromLocal8Bit(argv[i]);
        bench::compare("open and first columns: " + std::string(argv[i]),
                       {{"editor logic", [&] {
                             CutEditor editor(positions.db(), {});
                             if (!editor.open(file, 1262).isEmpty() || !editor.f_PlayFile())
                                 std::exit(1);
                             while (!hasColumns(editor.scanner()))
                                 std::this_thread::sleep_for(std::chrono::microseconds(200));
                         }},
                        {"window, first painted columns", [&] {
                             Tfrm_schneidmodul w(positions.db(), file, nullptr, 1262);
                             if (!w.openError().isEmpty())
                                 std::exit(1);
                             auto* pb = w.findChild<QWidget*>(QStringLiteral("PB"));
                             PaintWatch watch(w.editor().scanner());
                             pb->installEventFilter(&watch);
                             w.show();
                             while (!watch.painted)
                                 app.processEvents(QEventLoop::WaitForMoreEvents);
                         }}});
    }
    BASS_Free();
    return 0;
}
