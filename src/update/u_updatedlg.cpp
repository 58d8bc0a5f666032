/*
 * Builds the download dialog in code and wires it to the UpdateDownload it owns. Progress sets the
 * bar and the status line. Finished either closes the dialog and reports the saved path, or leaves
 * the cause on screen with the button turned into a close button. running_ decides what the single
 * button and the window's reject do: they cancel while the transfer runs and close once it has
 * ended.
 */
#include "update/u_updatedlg.h"

#include "base/Texts.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_updatedlg::Tfrm_updatedlg(QWidget* parent)
    : QDialog(parent), LblStatus(new QLabel(QStringLiteral("0%"), this)),
      ProgressBar1(new QProgressBar(this)),
      BtnCancel(new QPushButton(tx(Tx::UpdateCancelButton), this)) {
    setObjectName(QStringLiteral("frm_updatedlg"));
    setWindowTitle(tx(Tx::UpdateCaption));
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblStatus);
    layout->addWidget(ProgressBar1);
    layout->addWidget(BtnCancel, 0, Qt::AlignRight);
    setMinimumWidth(420);
    connect(BtnCancel, &QPushButton::clicked, this, &Tfrm_updatedlg::BtnCancelClick);

    connect(&download_, &update::UpdateDownload::progress, this, [this](qint64 got, qint64 total) {
        // An unknown total gives -1. For example, 1.5 MB received with no length announced turns
        // the bar into a busy indicator.
        const int percent = update::downloadPercent(got, total);
        // Without a length the bar only shows that something moves.
        if (percent < 0)
            ProgressBar1->setRange(0, 0);
        else {
            ProgressBar1->setRange(0, 100);
            ProgressBar1->setValue(percent);
        }
        LblStatus->setText(update::downloadStatusText(got, total));
    });
    connect(&download_, &update::UpdateDownload::finished, this,
            [this](bool ok, const QString& message) {
                running_ = false;
                // The range is set back to 0..100 because a download without a length may have
                // left the bar in busy mode.
                ProgressBar1->setRange(0, 100);
                ProgressBar1->setValue(ok ? 100 : 0);
                LblStatus->setText(message);
                if (ok) {
                    // The dialog closes before downloaded is emitted, so receivers already find it
                    // closed.
                    accept();
                    emit downloaded(download_.targetPath());
                    return;
                }
                // The cause stays on screen until the user closes the dialog.
                BtnCancel->setText(tx(Tx::UpdateCloseButton));
                BtnCancel->setEnabled(true);
            });
}

void Tfrm_updatedlg::DownloadAction(const QUrl& url, const QString& folder,
                                    const QString& fileName) {
    // Button, bar and status text are reset, so a dialog that showed a failure can start a new
    // download.
    BtnCancel->setText(tx(Tx::UpdateCancelButton));
    BtnCancel->setEnabled(true);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    LblStatus->setText(QStringLiteral("0%"));
    running_ = true;
    download_.start(url, folder, fileName);
}

void Tfrm_updatedlg::BtnCancelClick() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    // The button stays disabled until finished arrives; that handler enables it again as the close
    // button, even after a cancel.
    BtnCancel->setEnabled(false);
    LblStatus->setText(tx(Tx::DownloadCancelRequested));
    download_.cancel();
}

// While a transfer runs, Escape and the close button only request a cancel, and the dialog stays
// open to show the outcome.
void Tfrm_updatedlg::reject() {
    if (running_)
        BtnCancelClick();
    else
        QDialog::reject();
}
