// "Playliste drucken" in the main window: the report of the list in a print preview, whose
// print button leads to the printer dialog. The report itself is made in src/print.
#include "app/u_main.h"
#include "playlist/PlaylistModel.h"
#include "print/PlaylistPrint.h"
#include "widgets/u_MyMessageBox.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>

void TForm1::wirePrint() {
    for (const char* name : {"Playlistedrucken1", "Playlistedrucken2"})
        if (auto* a = findChild<QAction*>(QString::fromUtf8(name)))
            connect(a, &QAction::triggered, this, &TForm1::ac_PlaylisteDruckenHochkantExecute);
    // Printing is refused while a recording runs, so the entries say so by being disabled.
    // The list menu's own rules run before it opens; this only narrows them.
    if (auto* datei = findChild<QMenu*>(QStringLiteral("Wiedergabe1")))
        connect(datei, &QMenu::aboutToShow, this, [this] {
            if (auto* a = findChild<QAction*>(QStringLiteral("Playlistedrucken2")))
                a->setEnabled(!isRecording());
        });
    connect(listMenu_, &QMenu::aboutToShow, this, [this] {
        if (auto* a = findChild<QAction*>(QStringLiteral("Playlistedrucken1")))
            a->setEnabled(a->isEnabled() && !isRecording());
    });
}

void TForm1::ac_PlaylisteDruckenHochkantExecute() {
    if (isRecording())
        return;
    const auto preview = [this](const ReportData& data) {
        const PlaylistReport report(data);
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(data.layout.documentTitle);
        report.preparePage(&printer);
        QPrintPreviewDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        dialog.setWindowTitle(data.layout.documentTitle);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                [&report](QPrinter* p) { report.render(p); });
        dialog.exec();
        return true;
    };
    QString message;
    switch (playlistprint::playlisteDrucken(playlistprint::kPortraitTemplate,
                                            statusPanels_[4]->text().trimmed(), model_->rows(),
                                            preview, &message)) {
    case playlistprint::Outcome::Shown:
    case playlistprint::Outcome::ShowFailed:
        break;
    case playlistprint::Outcome::NoDatabase:
        MyShowMessage(message, 0, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
        break;
    case playlistprint::Outcome::NoTemplate:
    case playlistprint::Outcome::BadTemplate:
        MyShowMessage(message, 12, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
        break;
    }
}
