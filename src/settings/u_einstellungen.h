// The settings dialog: the general tab (folders, the external file manager, start-up and
// ripping switches, the batch options, file type registration) and the recording tab.
// Switches, batch options and folder choices are stored the moment they change; OK stores the
// folder fields and the recording tab, cancel only closes.
#pragma once

#include "recording/RecordingChoices.h"

#include <QDialog>
#include <functional>

class BatchOptionsBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The recording tab is a window of the recording floor: whoever opens the dialog builds it,
// loads it and hands it in with the way to read its choices for OK.
struct RecordingTabSlot {
    QWidget* widget = nullptr;
    std::function<recording::RecordingChoices()> choices;
};

class TfrmEinstellungen : public QDialog {
    Q_OBJECT
public:
    enum Page { GeneralPage = 0, RecordingPage = 1 };
    explicit TfrmEinstellungen(QWidget* parent = nullptr, RecordingTabSlot recording = {});
    ~TfrmEinstellungen() override;

    void selectPage(Page page);

    // For the window's tests: the controls by the names the dialog gives them.
    QTabWidget* tabs() const { return PageControl1; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate(QWidget* recordingWidget);
    void applyTexts();
    QWidget* buildGeneralTab();
    void Chb_totcmd_existsClick(bool on);
    void writeSwitch(QCheckBox* box, int flag, bool on);
    void btn_AuswahlMusiksuchverzeichnisClick();
    void btn_totcmd_sucheClick();
    void btn_workdirectoryClick();
    void btn_OKClick();
    void spSkinButton2Click();
    void btn_registerFilesClick();
    void complain(const QString& message);

    QTabWidget* PageControl1 = nullptr;
    std::function<recording::RecordingChoices()> recordingChoices_;
    QLabel* lbl_verz_titelsuche = nullptr;
    QLineEdit* edVerzeichnis = nullptr;
    QPushButton* btn_AuswahlMusiksuchverzeichnis = nullptr;
    QLabel* lbl_totcmd_speicherort = nullptr;
    QLineEdit* ed_totcmd = nullptr;
    QPushButton* btn_totcmd_suche = nullptr;
    QCheckBox* Chb_totcmd_exists = nullptr;
    QLabel* lbl_Fav2 = nullptr;
    QLineEdit* ed_workdirectory = nullptr;
    QPushButton* btn_workdirectory = nullptr;
    QCheckBox* chb_insertManuellPic = nullptr;
    QCheckBox* chb_insertManuellId3 = nullptr;
    QCheckBox* chk_playafterfileselect = nullptr;
    QCheckBox* chk_closeTray = nullptr;
    QCheckBox* chk_lookforupdates = nullptr;
    QCheckBox* chk_loadLastPlaylist = nullptr;
    QPushButton* Button1 = nullptr;
    BatchOptionsBox* batchOptions_ = nullptr;
    QPushButton* btn_registerFiles = nullptr;
    QLabel* lbl_Hinweis = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* spSkinButton2 = nullptr;
};
