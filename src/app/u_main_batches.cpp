// The batch commands beside conversion: loudness normalisation of the ticked rows, merging
// them into one MP3 file and copying them to a storage medium. Each runs with the window live
// (ffmpeg works on other threads) and the controls disabled meanwhile.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"
#include "conversion/FileConverter.h"
#include "conversion/MediumCopy.h"
#include "conversion/Mp3Merge.h"
#include "conversion/Normalizer.h"
#include "conversion/PlaylistRows.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "widgets/u_MyMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>

namespace {

// Shows a notice box over the window for as long as it lives.
class BusyNotice {
public:
    // The box is centred on the owner's frame only when the owner is visible; otherwise it stays
    // where showMyMessageBox put it.
    BusyNotice(QWidget* owner, const QString& text) {
        box_ = showMyMessageBox(text);
        if (box_ && owner && owner->isVisible())
            box_->move(owner->frameGeometry().center() -
                       QPoint(box_->width() / 2, box_->height() / 2));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        keepEventsAlive();
    }
    // The cursor set in the constructor is restored here, so the scope of a BusyNotice decides how
    // long the box and the wait cursor last.
    ~BusyNotice() {
        QApplication::restoreOverrideCursor();
        closeMyMessageBox();
    }

private:
    TfrmMyMessageBox* box_ = nullptr;
};

} // namespace

// The converting flag is what every batch command checks before it starts, so a second batch
// cannot begin while one runs.
void TForm1::setBatchRunning(bool running) {
    player_->converting = running;
    if (running)
        disable_Buttons();
    else
        enable_Buttons();
}

// The previous onTitleOpened handler is captured and still called, so handlers installed earlier
// keep working; one assigned later without chaining would drop this one.
void TForm1::wireBatches() {
    // The merge takes the tag of the title loaded in the player.
    player_->onTitleOpened = [this, previous = player_->onTitleOpened](int row,
                                                                       const QString& path) {
        // Kept for the merge, which writes its tag from this path; it stays empty until the player
        // has opened a title.
        loadedTitle_ = path;
        if (previous)
            previous(row, path);
    };

    normalizer_ = std::make_unique<Normalizer>();
    // Each start sets the wait cursor and each end restores it, so the override stack stays
    // balanced as long as start and end reports come in pairs.
    normalizer_->ui.runningChanged = [this](bool running) {
        setBatchRunning(running);
        if (running)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    normalizer_->ui.titleStarted = [this](int row) { selectAndCentre(row); };
    normalizer_->ui.inform = [](const QString& text) { f_Error(text, QMessageBox::Ok); };
    normalizer_->ui.finished = [](const QString& text) { f_Error(text, QMessageBox::Ok); };
    connect(findChild<QAction*>(QStringLiteral("normalize_audiofile")), &QAction::triggered, this,
            [this] {
                // Refused while any batch or CD rip has the converting flag set.
                if (player_->converting)
                    return;
                // Settings are read anew for each run, so changes to the ini file take effect
                // without restarting.
                normalizer_->settings = NormalizeSettings::read(int(freq));
                normalizer_->jobs = parallelJobs();
                PlaylistRows rows(*model_);
                normalizer_->normalize_audiofileClick(rows);
            });

    connect(findChild<QAction*>(QStringLiteral("mergeMp3")), &QAction::triggered, this,
            [this] { ac_mp3zusammenfuegenExecute(); });
    connect(findChild<QAction*>(QStringLiteral("mitNummern1")), &QAction::triggered, this,
            [this] { copyToMedium(true); });
    connect(findChild<QAction*>(QStringLiteral("ohneNummern1")), &QAction::triggered, this,
            [this] { copyToMedium(false); });
    // The stop button only asks the normaliser to cancel when it is running; other handlers
    // connected to this button fire independently.
    connect(spdbtn_stop, &QToolButton::clicked, this, [this] {
        if (normalizer_->running())
            normalizer_->requestCancel();
    });
}

// The chosen target is stored in the settings and becomes the dialog's start location next time.
void TForm1::ac_mp3zusammenfuegenExecute() {
    if (player_->converting)
        return;
    const QString start =
        iniString(SettingsKeys::kSettings, SettingsKeys::kMergedFiles, MusicDirectory);
    QFileDialog dialog(this, tx(Tx::SaveMergedMp3As), start, QStringLiteral("mp3.Datei (*.mp3)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("mp3"));
    // A cancelled dialog or an empty selection ends the command with nothing written.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().first();
    setIniString(SettingsKeys::kSettings, SettingsKeys::kMergedFiles, target);

    QStringList sources;
    // Only ticked rows are taken, in list order; folder and name are trimmed and joined without a
    // separator being added.
    for (int r = 0; r < model_->count(); ++r)
        if (model_->row(r).checked)
            sources << model_->row(r).folder.trimmed() + model_->row(r).name.trimmed();
    MergeResult result;
    {
        setBatchRunning(true);
        BusyNotice notice(this, tx(Tx::MergeMp3Files) + QLatin1Char('\n') +
                                    tx(Tx::SelectedFilesAreMerged).trimmed() + QLatin1Char('\n') +
                                    tx(Tx::TargetFile) + QStringLiteral(": ") + target);
        // Settings and the ffmpeg path are copied into the task so that it reads no window members
        // while it runs.
        const ConvertSettings s = mergeSettings(QString::number(freq));
        const QString ffmpeg = prgffmpeg;
        result = runInBackground<MergeResult>(
            [sources, target, s, ffmpeg] { return mergeMp3Files(sources, target, s, ffmpeg); });
        writeMergedTag(result, loadedTitle_);
        setBatchRunning(false);
    }
    // An empty message means nothing is reported.
    if (!result.message.isEmpty())
        f_Error(result.message, QMessageBox::Ok);
}

void TForm1::copyToMedium(bool NrAngabe) {
    if (player_->converting)
        return;
    // The always-on-top box is unticked while the folder dialog is open and re-ticked afterwards,
    // even when the dialog is cancelled.
    const bool onTop = cb_Vordergrund->isChecked();
    if (onTop)
        cb_Vordergrund->setChecked(false);
    const QString folder = QFileDialog::getExistingDirectory(
        this, QString(), QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Collects the error of each failed item through the callback, plus the rename errors from the
    // overall result.
    QStringList failed;
    if (!folder.isEmpty()) {
        setBatchRunning(true);
        BusyNotice notice(this, tx(Tx::CopyingTitles) + QLatin1Char('\n') + folder);
        PlaylistRows rows(*model_);
        const MediumCopyResult r = TitelAufSpeichermediumSpeichern(
            rows, folder, NrAngabe, [&failed](const MediumCopyItem& i) {
                if (i.status == MediumCopyItem::Failed)
                    failed << i.error;
            });
        failed << r.renameErrors;
        setBatchRunning(false);
    }
    if (onTop)
        cb_Vordergrund->setChecked(true);
    // A cancelled folder dialog ends silently.
    if (folder.isEmpty())
        return;
    // For example, two failures are joined with a newline and inserted into the CopyFailed text.
    if (failed.isEmpty())
        f_Error(tx(Tx::CopyDone), QMessageBox::Ok);
    else
        f_Error(txLines(Tx::CopyFailed).arg(failed.join(QLatin1Char('\n'))), QMessageBox::Ok);
}
