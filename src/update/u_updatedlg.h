// The download dialog: status line, progress bar and a cancel button over one download. The
// window shows the download's state and forwards the cancel; the transfer is UpdateDownload's.
#pragma once

#include "update/UpdateDownload.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class Tfrm_updatedlg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_updatedlg(QWidget* parent = nullptr);

    // Starts the download of url into folder + fileName; the dialog shows its progress.
    void DownloadAction(const QUrl& url, const QString& folder, const QString& fileName);
    void setTimeouts(const update::Timeouts& t) { download_.setTimeouts(t); }
    bool wasCancelled() const { return download_.wasCancelled(); }
    QString targetPath() const { return download_.targetPath(); }

    QLabel* LblStatus;
    QProgressBar* ProgressBar1;
    QPushButton* BtnCancel;

signals:
    // After a complete download; the dialog has closed itself.
    void downloaded(const QString& path);

public slots:
    // Escape and the window's close button cancel a running download.
    void reject() override;

private:
    void BtnCancelClick();

    update::UpdateDownload download_;
    bool running_ = false;
};
