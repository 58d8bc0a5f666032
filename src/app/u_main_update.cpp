// The update check of the main window: the menu entry and the check after the start, the
// questions, the download dialog and the offer to open the download folder. The page and the
// download are read by the update subsystem; nothing here waits for the network.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "base/Texts.h"
#include "playlist/u_OpenFolder.h"
#include "update/UpdatePage.h"
#include "update/VersionCheck.h"
#include "update/u_updatedlg.h"
#include "widgets/u_MyMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

namespace {

// One check at a time; Escape anywhere in the program cancels it while its notice shows.
class MainUpdate : public QObject {
    Q_OBJECT
public:
    explicit MainUpdate(TForm1* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("mainUpdate"));
        connect(&check_, &update::VersionCheck::finished, this, &MainUpdate::checked);
    }

    void run(bool Auto, bool manuell) {
        if (check_.isRunning() || dialog_)
            return;
        if (Auto && iniInt(SettingsKeys::kSettings, SettingsKeys::kLookForUpdates, 0) != 1)
            return;
        auto_ = Auto;
        manual_ = manuell;
        page_ = update::configuredPageUrl();
        if (!Auto) {
            showMyMessageBox(txLines(Tx::LookingForUpdates));
            qApp->installEventFilter(this);
        }
        check_.start(page_);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            check_.isRunning()) {
            check_.cancel();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool speaksUp() const { return manual_ && !auto_; }

    void checked(const update::CheckResult& r) {
        qApp->removeEventFilter(this);
        closeMyMessageBox();
        switch (r.outcome) {
        case update::CheckResult::Cancelled:
            return;
        case update::CheckResult::Failed:
        case update::CheckResult::TimedOut:
            // The automatic check stays silent; asked for, the user hears why it failed.
            if (speaksUp())
                QMessageBox::warning(window_, QString(), r.error);
            return;
        case update::CheckResult::NoVersion:
            if (speaksUp())
                QMessageBox::information(window_, QString(), tx(Tx::UpdateNoVersionOnPage));
            return;
        case update::CheckResult::Found:
            break;
        }
        const QString own = update::ownVersion();
        if (!r.isNewerThan(own)) {
            if (speaksUp())
                QMessageBox::information(window_, QString(), tx(Tx::VersionIsCurrent));
            return;
        }
        const QString question = txLines(Tx::NewerVersion) + r.version + QLatin1Char('\n') +
                                 txLines(Tx::PresentVersion) + own + QStringLiteral("\n\n") +
                                 txLines(Tx::DownloadNow);
        if (QMessageBox::question(window_, QString(), question) != QMessageBox::Yes)
            return;
        if (r.fileName.isEmpty()) {
            QMessageBox::warning(window_, QString(), tx(Tx::UpdateBadFileName).arg(r.named));
            return;
        }
        const QUrl url = update::releaseUrl(
            page_, iniString(SettingsKeys::kSettings, SettingsKeys::kUpdateDownloadUrl, QString()),
            r.fileName);
        dialog_ = new Tfrm_updatedlg(window_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog_, &Tfrm_updatedlg::downloaded, this, &MainUpdate::offerFolder);
        dialog_->DownloadAction(url, GetDownloadsFolder(), r.fileName);
        dialog_->open();
    }

    // Only a complete download is offered; the file is never run from here.
    void offerFolder(const QString& path) {
        const QFileInfo fi(path);
        if (QMessageBox::question(window_, QString(),
                                  txLines(Tx::ReleaseDownloaded).arg(fi.fileName())) !=
            QMessageBox::Yes)
            return;
        switchToFile(fi.fileName(), fi.absolutePath() + QLatin1Char('/'));
        window_->ac_beenden();
    }

    TForm1* window_;
    update::VersionCheck check_;
    QPointer<Tfrm_updatedlg> dialog_;
    QUrl page_;
    bool auto_ = false;
    bool manual_ = false;
};

} // namespace

void TForm1::wireUpdate() {
    auto* updater = new MainUpdate(this);
    if (QAction* a = findChild<QAction*>(QStringLiteral("nachUpdatessuchen1")))
        connect(a, &QAction::triggered, this, [this] { doUpdate(false, true); });
    // Once after the start, when the window is on screen and the playlist is loaded.
    connect(this, &TForm1::firstPaintDone, updater, [this] { doUpdate(true, false); });
}

void TForm1::doUpdate(bool Auto, bool manuell) {
    if (auto* updater = findChild<MainUpdate*>(QStringLiteral("mainUpdate")))
        updater->run(Auto, manuell);
}

#include "u_main_update.moc"
