// The cut editor's popup menu and its three cut operations, which run beside the window with
// a progress window and Cancel, and the sort-cuts dialog.
#include "base/Texts.h"
#include "cutmodule/u_schneidmodul.h"
#include "cutmodule/u_sortCuts.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressDialog>
#include <chrono>
#include <future>

void Tfrm_schneidmodul::buildCutMenu() {
    popup_ = new QMenu(this);
    // Each of the three entries pairs an object name and a text with the operation its action
    // runs.
    const struct {
        const char* name;
        Tx text;
        CutOperation op;
    } items[] = {
        {"SchnittealseinzelneDateienspeichern1", Tx::SaveCutsAsFiles, CutOperation::Singles},
        {"SchnitteausDateientfernen1", Tx::RemoveCutsFromFile, CutOperation::Remove},
        {"Schnitteverbinden1", Tx::JoinCuts, CutOperation::Merge},
    };
    for (const auto& item : items) {
        // The menu text is trimmed of surrounding spaces.
        QAction* a = popup_->addAction(tx(item.text).trimmed());
        a->setObjectName(QLatin1String(item.name));
        // Copied out, so each lambda captures its own operation by value.
        const CutOperation op = item.op;
        connect(a, &QAction::triggered, this, [this, op] {
            // The result's message is shown whatever the outcome.
            const CutResult r = runCutOperation(op);
            tell(r.message);
        });
    }
    popup_->addSeparator();
    streamCopy_ = popup_->addAction(tx(Tx::CutStreamCopy));
    streamCopy_->setObjectName(QStringLiteral("SchnitteOhneNeukodierung1"));
    streamCopy_->setToolTip(tx(Tx::CutStreamCopyHint));
    streamCopy_->setCheckable(true);
    // The checkable stream-copy state starts from the stored setting, and each toggle writes it
    // back.
    streamCopy_->setChecked(cutStreamCopySetting());
    connect(streamCopy_, &QAction::toggled, this, [](bool on) { setCutStreamCopySetting(on); });
}

CutResult Tfrm_schneidmodul::runCutOperation(CutOperation op) {
    // Stream copy is used only when the item is checked, enabled by the last context menu, and the
    // file is an .mp3.
    const bool copy = streamCopy_->isChecked() && streamCopy_->isEnabled() &&
                      cutExtension(editor_->path()) == QLatin1String(".mp3");
    CutJob job(cutRequest(op, editor_->store(), editor_->path(), editor_->channel(),
                          cutOutputFolder(), copy));
    // autoClose and autoReset are off, so the dialog stays until close() after the loop, even at
    // its maximum value.
    QProgressDialog progress(CutJob::notice(op), tx(Tx::CutCancelButton), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    // Cancel is handled both by this signal and by the wasCanceled poll in the loop.
    connect(&progress, &QProgressDialog::canceled, &progress, [&job] { job.cancel(); });
    if (watch)
        watch(job);

    // ffmpeg runs on a worker thread; this one keeps the windows painted and Cancel live.
    std::future<CutResult> done = std::async(std::launch::async, [&job] { return job.run(); });
    // job lives on this stack, so the loop must not end before the worker is done; every 20 ms it
    // polls cancel, updates progress and processes events.
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (progress.wasCanceled())
            job.cancel();
        progress.setValue(job.progress());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    progress.close();
    return done.get();
}

void Tfrm_schneidmodul::openSortDialog() {
    if (!sortDialog_) {
        // Created once and reused for later calls; its messages go through the window's tell.
        sortDialog_ = std::make_unique<Tfrm_sortCuts>(db_, this);
        sortDialog_->tell = [this](const QString& t) { tell(t); };
    }
    sortDialog_->setPath(editor_->path());
    sortDialog_->exec();
    // "sortieren" stores at once, so the strip is redrawn whichever button closed the dialog.
    editor_->proc_fillarCuts();
    refresh();
}
