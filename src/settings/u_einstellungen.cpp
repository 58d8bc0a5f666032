/*
 * Builds the settings dialog in code and connects its controls to the storage functions. The
 * constructor keeps the recording choices reader and hands the recording widget to FormCreate.
 * FormCreate builds the general tab, adds the recording tab, lays out the bottom bar and loads the
 * stored values with the switches' signals blocked. Each switch toggle goes to writeSwitch, which
 * stores the flag and, when the write is refused, turns the box back and shows the error. Folder
 * pickers store their choice at once; either OK button stores the music folder field,
 * RecordDirectory and the recording choices together. Texts are set again at each showing, in the
 * language read from the settings file.
 */
#include "settings/u_einstellungen.h"

#include "base/FileAssociations.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "settings/OkWrites.h"
#include "settings/SettingsFlags.h"
#include "settings/WorkDirectory.h"
#include "settings/u_BatchOptionsBox.h"
#include "settings/u_SelectDirectoryEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace settings;
using namespace SettingsKeys;

namespace {

// Sets the object name and returns the same widget, so a control can be created, named and
// assigned in one expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

} // namespace

TfrmEinstellungen::TfrmEinstellungen(QWidget* parent, RecordingTabSlot recording)
    : QDialog(parent), recordingChoices_(std::move(recording.choices)) {
    setObjectName(QStringLiteral("frmEinstellungen"));
    setModal(true);
    FormCreate(recording.widget);
}

TfrmEinstellungen::~TfrmEinstellungen() = default;

QWidget* TfrmEinstellungen::buildGeneralTab() {
    auto* page = new QWidget(this);
    lbl_verz_titelsuche = named(new QLabel(page), "lbl_verz_titelsuche");
    edVerzeichnis = named(new QLineEdit(page), "edVerzeichnis");
    btn_AuswahlMusiksuchverzeichnis =
        named(new QPushButton(QStringLiteral("---"), page), "btn_AuswahlMusiksuchverzeichnis");
    lbl_totcmd_speicherort = named(new QLabel(page), "lbl_totcmd_speicherort");
    ed_totcmd = named(new QLineEdit(page), "ed_totcmd");
    ed_totcmd->setReadOnly(true);
    btn_totcmd_suche = named(new QPushButton(QStringLiteral("---"), page), "btn_totcmd_suche");
    Chb_totcmd_exists = named(new QCheckBox(page), "Chb_totcmd_exists");
    lbl_Fav2 = named(new QLabel(page), "lbl_Fav2");
    ed_workdirectory = named(new QLineEdit(page), "ed_workdirectory");
    // The work directory changes only through its picker, which creates the folders below it.
    ed_workdirectory->setReadOnly(true);
    btn_workdirectory = named(new QPushButton(QStringLiteral("---"), page), "btn_workdirectory");
    chb_insertManuellPic = named(new QCheckBox(page), "chb_insertManuellPic");
    chb_insertManuellId3 = named(new QCheckBox(page), "chb_insertManuellId3");
    chk_playafterfileselect = named(new QCheckBox(page), "chk_playafterfileselect");
    chk_closeTray = named(new QCheckBox(page), "chk_closeTray");
    chk_lookforupdates = named(new QCheckBox(page), "chk_lookforupdates");
    chk_loadLastPlaylist = named(new QCheckBox(page), "chk_loadLastPlaylist");
    // Button1 is a second OK button, on the general tab; it runs btn_OKClick just like btn_OK.
    Button1 = named(new QPushButton(QStringLiteral("OK"), page), "Button1");
    batchOptions_ =
        new BatchOptionsBox(page, [this](const QString& message) { complain(message); });
    btn_registerFiles = named(new QPushButton(page), "btn_registerFiles");

    auto* grid = new QGridLayout;
    int row = 0;
    // Each folder row takes two grid rows: the label spans both columns, then the edit and its
    // button sit side by side. row is advanced twice.
    auto folderRow = [&](QLabel* label, QLineEdit* edit, QPushButton* button) {
        grid->addWidget(label, row++, 0, 1, 2);
        grid->addWidget(edit, row, 0);
        grid->addWidget(button, row++, 1);
    };
    folderRow(lbl_verz_titelsuche, edVerzeichnis, btn_AuswahlMusiksuchverzeichnis);
    folderRow(lbl_totcmd_speicherort, ed_totcmd, btn_totcmd_suche);
    grid->addWidget(Chb_totcmd_exists, row++, 0, 1, 2);
    folderRow(lbl_Fav2, ed_workdirectory, btn_workdirectory);
    for (QCheckBox* box : {chb_insertManuellPic, chb_insertManuellId3, chk_playafterfileselect,
                           chk_closeTray, chk_lookforupdates, chk_loadLastPlaylist})
        grid->addWidget(box, row++, 0, 1, 2);
    grid->addWidget(batchOptions_, row++, 0, 1, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto* ok = new QHBoxLayout;
    ok->addWidget(btn_registerFiles);
    ok->addStretch(1);
    ok->addWidget(Button1);
    layout->addLayout(ok);

    // With autoDefault off, a focused picker or registration button does not become the button
    // that Enter presses; btn_OK stays the default.
    for (QPushButton* b :
         {btn_AuswahlMusiksuchverzeichnis, btn_totcmd_suche, btn_workdirectory, btn_registerFiles})
        b->setAutoDefault(false);
    connect(btn_AuswahlMusiksuchverzeichnis, &QPushButton::clicked, this,
            &TfrmEinstellungen::btn_AuswahlMusiksuchverzeichnisClick);
    connect(btn_totcmd_suche, &QPushButton::clicked, this,
            &TfrmEinstellungen::btn_totcmd_sucheClick);
    connect(btn_workdirectory, &QPushButton::clicked, this,
            &TfrmEinstellungen::btn_workdirectoryClick);
    // Chb_totcmd_exists is not in the switches table because its handler also enables or disables
    // the file-manager row before writing its own flag.
    connect(Chb_totcmd_exists, &QCheckBox::toggled, this,
            &TfrmEinstellungen::Chb_totcmd_existsClick);
    const std::pair<QCheckBox*, Flag> switches[] = {
        {chk_closeTray, Flag::CloseToTray},
        {chk_loadLastPlaylist, Flag::LoadLastPlaylist},
        {chk_lookforupdates, Flag::LookForUpdates},
        {chk_playafterfileselect, Flag::PlayAfterFileSelect},
        {chb_insertManuellPic, Flag::InsertPicAudioCD},
        {chb_insertManuellId3, Flag::InsertId3AudioCD}};
    // Each toggle stores its flag at once. The box is captured so that a refused write can turn
    // that same box back.
    for (const auto& [box, flag] : switches)
        connect(box, &QCheckBox::toggled, this,
                [this, box, flag](bool on) { writeSwitch(box, int(flag), on); });
    connect(Button1, &QPushButton::clicked, this, &TfrmEinstellungen::btn_OKClick);
    connect(btn_registerFiles, &QPushButton::clicked, this,
            &TfrmEinstellungen::btn_registerFilesClick);
    return page;
}

void TfrmEinstellungen::FormCreate(QWidget* recordingWidget) {
    // Language is the effective language of the stored setting, with 1 passed as the default.
    Language = effectiveLanguage(iniInt(kSettings, kLanguage, 1));
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildGeneralTab(), QString());
    // Without a recording widget the tab still exists as an empty page, so RecordingPage stays at
    // index 1 for selectPage and applyTexts.
    PageControl1->addTab(recordingWidget ? recordingWidget : new QWidget(this), QString());

    lbl_Hinweis = named(new QLabel(this), "lbl_Hinweis");
    btn_OK = named(new QPushButton(QStringLiteral("OK"), this), "btn_OK");
    spSkinButton2 = named(new QPushButton(this), "spSkinButton2");
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &TfrmEinstellungen::btn_OKClick);
    connect(spSkinButton2, &QPushButton::clicked, this, &TfrmEinstellungen::spSkinButton2Click);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lbl_Hinweis, 1);
    bottom->addWidget(btn_OK);
    bottom->addWidget(spSkinButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    // The switches show the stored values; showing them stores nothing.
    const QSignalBlocker blocks[] = {
        QSignalBlocker(Chb_totcmd_exists),    QSignalBlocker(chb_insertManuellPic),
        QSignalBlocker(chb_insertManuellId3), QSignalBlocker(chk_playafterfileselect),
        QSignalBlocker(chk_closeTray),        QSignalBlocker(chk_lookforupdates),
        QSignalBlocker(chk_loadLastPlaylist)};
    // UseFileManager is loaded first and the handler is called by hand, since toggled is blocked
    // here. Because the box's signals are blocked, the handler only enables or disables the
    // file-manager row and skips its write.
    Chb_totcmd_exists->setChecked(readFlag(Flag::UseFileManager));
    Chb_totcmd_existsClick(Chb_totcmd_exists->isChecked());
    ed_totcmd->setText(fileManagerProgram());
    edVerzeichnis->setText(MusicDirectory);
    // The stored work directory is shown, with Workdirectory passed as the default.
    ed_workdirectory->setText(iniString(kDirectories, kWorkDirectory, Workdirectory));
    chb_insertManuellPic->setChecked(readFlag(Flag::InsertPicAudioCD));
    chb_insertManuellId3->setChecked(readFlag(Flag::InsertId3AudioCD));
    chk_playafterfileselect->setChecked(readFlag(Flag::PlayAfterFileSelect));
    chk_lookforupdates->setChecked(readFlag(Flag::LookForUpdates));
    chk_closeTray->setChecked(readFlag(Flag::CloseToTray));
    chk_loadLastPlaylist->setChecked(readFlag(Flag::LoadLastPlaylist));

    applyTexts();
    // The designed size, or more where the captions of this desktop's font need it.
    const QSize hint = sizeHint();
    // Example: a size hint of 760×600 gives a fixed size of 796×600.
    setFixedSize(std::max(796, hint.width()), std::max(560, hint.height()));
}

void TfrmEinstellungen::selectPage(Page page) {
    // The Page values match the tab indices because FormCreate adds the general tab first and the
    // recording tab second.
    PageControl1->setCurrentIndex(int(page));
}

void TfrmEinstellungen::applyTexts() {
    setWindowTitle(tx(Tx::SettingsMenu));
    PageControl1->setTabText(GeneralPage, tx(Tx::GeneralPage));
    PageControl1->setTabText(RecordingPage, tx(Tx::RecordingPage));
    lbl_verz_titelsuche->setText(tx(Tx::MusicFolderQuestion));
    lbl_totcmd_speicherort->setText(tx(Tx::ExternalFileManagerLocation));
    Chb_totcmd_exists->setText(tx(Tx::UseExternalFileManager));
    lbl_Fav2->setText(tx(Tx::RecordingRootFolder));
    chb_insertManuellPic->setText(tx(Tx::AddCoverWhenRipping));
    chb_insertManuellId3->setText(tx(Tx::AddTagsWhenRipping));
    chk_playafterfileselect->setText(tx(Tx::PlayAfterFileSelect));
    chk_closeTray->setText(tx(Tx::CloseToTray));
    chk_lookforupdates->setText(tx(Tx::CheckForUpdatesAtStart));
    chk_loadLastPlaylist->setText(tx(Tx::LoadLastPlaylist));
    spSkinButton2->setText(tx(Tx::SettingsCancel));
    btn_totcmd_suche->setToolTip(tx(Tx::ChooseFileManager));
    batchOptions_->applyTexts();
    btn_registerFiles->setText(tx(Tx::RegisterFileTypes));
    btn_registerFiles->setToolTip(tx(Tx::RegisterFileTypesHint));
}

void TfrmEinstellungen::showEvent(QShowEvent* e) {
    // The language is read again at each showing, so a language changed since the last showing
    // takes effect. The music folder field shows MusicDirectory again, which drops an edit that
    // was never stored before a cancel.
    Language = effectiveLanguage(iniInt(kSettings, kLanguage, 1));
    applyTexts();
    edVerzeichnis->setText(MusicDirectory);
    lbl_Hinweis->clear();
    QDialog::showEvent(e);
}

void TfrmEinstellungen::complain(const QString& message) {
    QMessageBox::information(this, windowTitle(), message);
}

void TfrmEinstellungen::Chb_totcmd_existsClick(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(ed_totcmd), static_cast<QWidget*>(btn_totcmd_suche),
                       static_cast<QWidget*>(lbl_totcmd_speicherort)})
        w->setEnabled(on);
    // During loading the box's signals are blocked, so showing the stored value does not write it
    // back; only a user toggle writes UseFileManager.
    if (!Chb_totcmd_exists->signalsBlocked())
        writeSwitch(Chb_totcmd_exists, int(Flag::UseFileManager), on);
}

void TfrmEinstellungen::writeSwitch(QCheckBox* box, int flag, bool on) {
    QString error;
    // Returns at once when the flag is stored; otherwise error holds the reason that goes into the
    // message.
    if (writeFlag(Flag(flag), on, &error))
        return;
    // The box shows what is stored, so a refused write puts it back.
    {
        const QSignalBlocker block(box);
        // The box is turned back with its signals blocked, so the reversal does not call the
        // toggle handler and store again.
        box->setChecked(!on);
    }
    if (box == Chb_totcmd_exists)
        Chb_totcmd_existsClick(!on);
    complain(txLines(Tx::SettingsNotSaved).arg(error));
}

void TfrmEinstellungen::btn_AuswahlMusiksuchverzeichnisClick() {
    QString folder = MusicDirectory;
    // An empty root adds nothing to the side bar. The picker starts in the current music folder,
    // or in the home folder when that is no folder.
    if (!SelectDirectoryEx(this, tx(Tx::MusicFolderPickerTitle), QString(), folder,
                           sdNewFolderButton | sdNewDialogStyle))
        return;
    // The field shows the choice even when storing it fails; OK later stores the field's text
    // again.
    edVerzeichnis->setText(folder);
    QString error;
    if (!writeMusicDirectory(folder, &error))
        complain(txLines(Tx::SettingsNotSaved).arg(error));
}

void TfrmEinstellungen::btn_totcmd_sucheClick() {
    const QString current = ed_totcmd->text();
    // The file dialog opens in the current program's folder, or in /usr/bin when the field names
    // no existing file.
    const QString start = QFileInfo(current).isFile() ? QFileInfo(current).absolutePath()
                                                      : QStringLiteral("/usr/bin");
    const QString file = QFileDialog::getOpenFileName(this, tx(Tx::ChooseFileManager), start);
    if (file.isEmpty())
        return;
    // A file that isStartableProgram rejects is reported and is neither stored nor shown.
    if (!isStartableProgram(file)) {
        complain(tx(Tx::NotAStartableProgram).arg(file));
        return;
    }
    QString error;
    if (!writeFileManagerProgram(file, &error)) {
        complain(txLines(Tx::SettingsNotSaved).arg(error));
        return;
    }
    // The read-only field changes only after the store succeeds, so it keeps showing the stored
    // program.
    ed_totcmd->setText(file);
}

void TfrmEinstellungen::btn_workdirectoryClick() {
    QString folder = Workdirectory;
    if (!SelectDirectoryEx(this, tx(Tx::WorkFolderPickerTitle), QString(), folder,
                           sdNewFolderButton | sdNewDialogStyle))
        return;
    QString error;
    const bool ok = applyWorkDirectory(folder, &error);
    // Once the folders below it exist the run uses the new work directory, even when one of
    // its keys could not be stored; the message then names the settings file.
    ed_workdirectory->setText(Workdirectory);
    if (!ok)
        complain(error);
}

void TfrmEinstellungen::btn_OKClick() {
    OkValues values;
    values.musicDirectory = edVerzeichnis->text();
    values.recordDirectory = RecordDirectory;
    if (recordingChoices_)
        values.recording = recordingChoices_();
    QString error;
    if (!writeOkValues(values, &error)) {
        // Nothing is lost: the dialog stays open with every choice, to try again or cancel.
        complain(txLines(Tx::SettingsNotSaved).arg(error));
        return;
    }
    accept();
}

void TfrmEinstellungen::spSkinButton2Click() {
    reject();
}

void TfrmEinstellungen::btn_registerFilesClick() {
    // The wait cursor covers the registration call, which runs on the GUI thread until it returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AssociationResult r = registerProgramFileTypes();
    QApplication::restoreOverrideCursor();
    // Only a Registered status with no warnings gets the information icon; any warning, or any
    // other status, gets the warning icon.
    const bool clean = r.status == AssociationResult::Registered && r.warnings.isEmpty();
    QMessageBox box(clean ? QMessageBox::Information : QMessageBox::Warning, windowTitle(),
                    associationResultText(r), QMessageBox::Ok, this);
    box.exec();
}
