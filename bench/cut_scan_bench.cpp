// The cut editor's opening on long titles: from opening the title to the first scanned
// columns (the window draws them on its next 60 ms tick), and the whole scan in process.
// usage: bench_cut_scan FILE [FILE ...]
#include "BenchHarness.h"
#include "audio/bass.h"
#include "cutmodule/CutEditor.h"
#include "playlist/PositionStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [FILE ...]\n", argv[0]);
        return 2;
    }
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    QTemporaryDir dir;
    PositionStore positions;
    positions.createVaskeloTables(dir.path() + QStringLiteral("/vaskelo.db"));
    for (int i = 1; i < argc; ++i) {
        const QString file = QString::fromLocal8Bit(argv[i]);
        bench::compare("open and first columns: " + std::string(argv[i]),
                       {{"first columns", [&] {
                             CutEditor editor(positions.db(), {});
                             if (!editor.open(file, 1262).isEmpty() || !editor.f_PlayFile())
                                 std::exit(1);
                             const WaveformScanner* s = editor.scanner();
                             for (bool seen = false; !seen;) {
                                 for (int64_t x = 0; x < 16 && !seen; ++x)
                                     seen = s->left(x) > 0 || s->right(x) > 0;
                                 if (!seen)
                                     std::this_thread::sleep_for(std::chrono::microseconds(200));
                             }
                         }}});
    }
    BASS_Free();
    return 0;
}
