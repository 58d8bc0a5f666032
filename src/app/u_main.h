// The main window: owns the subsystems, lays out the regions, and wires their commands.
// Start-up, closing to the tray and shut-down follow a fixed order (see u_main.cpp).
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class PlaylistEditor;
class PlaylistModel;
class PlaylistStore;
class PlayControl;
class TPlaylistView;
class Tstartform;
class MainPlaylistUi;
class MainTitleList;
class PositionStore;
class FileConverter;
class Normalizer;
class TTagPanel;
class MprisPlayer;
class ScrollingText;
class SpectrumFeed;
class SpectrumView;
class TfrmEqualizer;
class Tfrm_Effekte;
namespace recording {
class Recorder;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // appDir is the program folder; empty means the folder of the executable.
    explicit TForm1(const QString& appDir = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Applies the texts of the stored language to this window.
    void SetLanguages(int index = 0);
    void changeLanguage(int index);

    // The busy window of long list operations; created on demand, freed at the next paint.
    Tstartform* busyWindow(const QString& caption);
    void hideBusyWindow();
    // The busy window when it exists, without changing its caption.
    Tstartform* openBusyWindow() const;

    TPlaylistView* listView() const { return ListView; }
    PlaylistModel* playlist() const { return model_.get(); }
    PlaylistStore* playlistStore() const { return store_.get(); }
    PlayControl* player() const { return player_.get(); }
    TTagPanel* tagPanel() const { return tagPanel_; }
    QLabel* statusPanel(int i) const { return statusPanels_[i]; }
    bool isStarted() const { return painted; }

public slots:
    // A file handed over by a second start.
    void WndParams(const QString& path);
    void ac_StartExecute();
    // Adds (or selects) a title given from outside and plays it, or loads a playlist.
    void openParameterFile(const QString& file);
    void ac_beenden();
    // The update check: after the start when the settings ask for it (Auto), from the menu
    // (manuell); it never blocks the window.
    void doUpdate(bool Auto, bool manuell);
    void StandardgroesseClick();
    void TrayIcon1Click();

signals:
    // Emitted once the first paint has run the deferred start.
    void firstPaintDone();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Construction, in the order of the start-up.
    void FormCreate(const QString& appDir);
    void buildMainPanel();
    void buildControlPanel(QWidget* parent);
    void buildBottomBar(QWidget* parent);
    void buildStatusBar();
    void buildMenus();
    void buildListMenu();
    void buildTray();
    void wireCd(); // audio CDs: drive entries, track lists, playing and ripping (u_main_cd.cpp)
    QAction* addEntry(QMenu* menu, const char* objectName, const QString& caption);
    QMenu* addSubMenu(QMenu* parent, const char* objectName, const QString& caption);

    void LoadFormSize();
    QRect designedRect() const;
    void saveFormSize();
    void doDestroy();
    void applyAlwaysOnTop(bool on);
    void fitMinimumWidth();
    void readPlaybackOptions();
    void selectStartRow();
    void finishStart();

    // Playlist commands (u_main_playlist.cpp).
    void createPlaylist();
    void wirePlaylistCommands();
    void updateListMenu();
    void ac_AudiodateiLadenExecute();
    // The file dialog that adds the chosen titles (and plays when the option says so).
    void openDialogAction(const QString& title, const QString& start, bool remember);
    void ac_PlaylisteLadenExecute();
    void ac_PlaylisteSpeichernExecute();
    void moveTickedRows();
    void renameSelectedRow();
    void selectAndCentre(int row);
    void updateRowCount();

    // The hidden "Dateien registrieren" entry (u_main_associate.cpp).
    void wireFileRegister();
    void ac_fileregister();

    // Conversion of ticked rows (u_main_conversion.cpp).
    void wireConversion();
    // Normalisation, MP3 merge and copy to a storage medium (u_main_batches.cpp).
    void wireBatches();
    void setBatchRunning(bool running);
    void ac_mp3zusammenfuegenExecute();
    void copyToMedium(bool NrAngabe);

    // Styles (u_main_skins.cpp).
    void applyStartSkin();
    void wireSkins();
    void ac_SkinAuswaehlenExecute();

    // Tag panel and covers (u_main_tags.cpp).
    void wireTagPanel();
    // Shows the selected row in the tag panel, or clears it with the list. byUser: the
    // user chose the row in the list.
    void showSelectedInTagPanel(bool byUser);

    // Equalizer, effects, spectrum (u_main_sound.cpp).
    void wireSound();
    void ShowSpectrumPanel();
    void lbl_callEqualizerClick();
    void Equalizer1Click();
    void Effekte1Click();
    // Colours the "Equalizer" label while the equalizer is on, in the style's colour for it
    // (u_main_skinfix.cpp).
    void showEqualizerState(bool on);
    // The position timer's spectrum frame.
    void spectrumTick();

    // Recording (u_main_recording.cpp).
    void wireRecording();
    bool isRecording() const;
    void stereomix_Aufnahme_start();
    void stopRecording();
    void recordingTick();
    void showRecordingLevels();
    void showRecordButtons(bool idle);
    void BtnAufnahmeOptionen_enabledClick();

    // Settings dialog, about and credits windows (u_main_settings.cpp).
    void wireSettings();
    // page: 0 general, 1 recording.
    void openSettingsDialog(int page);
    // Update check and download (u_main_update.cpp).
    void wireUpdate();

    // Menu commands of the frame (u_main_commands.cpp).
    void wireFrameCommands();
    // The cut editor for the selected title, modal.
    void openCutModule();

    // Printing the list (u_main_print.cpp).
    void wirePrint();
    void ac_PlaylisteDruckenHochkantExecute();

    // Menu entries wired in u_main_menus.cpp.
    void wireMenuEntries();
    void ac_zumFavoritenOrdnerExecute();

    // Transport (u_main_playback.cpp).
    void createPlayer();
    void wireTransport();
    void Timer1Timer();
    void Timer2Timer();
    void TrackLabelClick();
    void StatusBarClick();
    void setPlaybackOption(const char* entry);
    void enable_Buttons();
    void disable_Buttons();
    void ShowLauftext(const QString& text, bool force);
    void Position_merken();
    void setSongRange(int seconds);
    void btn_fromPositionClick();
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintTitleLine();
    bool anyRowTicked();

    // State of the life cycle.
    bool painted = false;
    bool BeendenClicked = false;
    bool destroyed_ = false;
    bool playAfterFileSelect_ = true;
    int pcount = 0;
    int i_index = -1;
    int pnlInfoWidth = 320;

    // Subsystems, declared in the order they are built: each one is destroyed before the
    // ones declared above it, which it uses.
    std::unique_ptr<PlaylistModel> model_;
    std::unique_ptr<MainPlaylistUi> playlistUi_;
    std::unique_ptr<PlaylistStore> store_;
    std::unique_ptr<PlaylistEditor> editor_;
    std::unique_ptr<MainTitleList> titleList_;
    std::unique_ptr<PlayControl> player_;
    std::unique_ptr<PositionStore> positions_;
    std::unique_ptr<FileConverter> converter_;
    std::unique_ptr<Normalizer> normalizer_;
    QString loadedTitle_; // the file last opened in the player
    std::unique_ptr<ScrollingText> lauftext_;
    std::unique_ptr<SpectrumFeed> spectrumFeed_;
    std::unique_ptr<Tfrm_Effekte> frmEffekte_; // kept from its first opening, no owner
    std::unique_ptr<recording::Recorder> recorder_;
    std::unique_ptr<QObject> mprisHost_;
    MprisPlayer* mpris_ = nullptr; // owned by mprisHost_

    // The regions show and command the subsystems, so they go first: the splitter (the
    // central widget) is declared last. Controls below are owned by their Qt parents.
    std::unique_ptr<QSplitter> splitter_;
    TTagPanel* tagPanel_ = nullptr;
    QWidget* pnl_main = nullptr;
    TPlaylistView* ListView = nullptr;
    QProgressBar* progressBarLoad = nullptr;
    QWidget* Pnl_Spectrum = nullptr;
    QWidget* PB_Spectrum = nullptr;
    QWidget* Pnl_Steuerelemente = nullptr;
    QLineEdit* edTitelsuche = nullptr;
    QToolButton* spdBtn_Play = nullptr;
    QToolButton* spdbtn_pause = nullptr;
    QToolButton* spdbtn_stop = nullptr;
    QSlider* slVolumeOut = nullptr;
    QLabel* TrackLabel = nullptr;
    QLabel* lbl_anzahl = nullptr;
    QProgressBar* L_Kanal = nullptr;
    QProgressBar* R_kanal = nullptr;
    QWidget* PB_Textanzeige = nullptr;
    QSlider* SBar_SongPos = nullptr;
    QCheckBox* cb_Spectrum = nullptr;
    QCheckBox* cb_Vordergrund = nullptr;
    QPushButton* btn_close = nullptr;
    QLabel* statusPanels_[5] = {};
    QMenu* listMenu_ = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QAction* German_ = nullptr;
    QAction* English_ = nullptr;
    QAction* inAktuellePlaylisteEinfgen = nullptr;
    QPointer<Tstartform> startform_;
    QPointer<TfrmEqualizer> frmEqualizer_;
    SpectrumView* spectrumView_ = nullptr; // owned by PB_Spectrum

    // What the two timers touch on every tick, found once instead of by name each time.
    struct TimerEntries {
        QAction* removeRow = nullptr;
        QAction* cdConvert = nullptr;
        QAction* convertTicked = nullptr;
        QAction* mergeMp3 = nullptr;
        QList<QAction*> lockedWhileBusy;
    } timerEntries_;
    // The ticked state of the list, counted again only after the list has changed.
    bool tickedKnown_ = false;
    bool anyTicked_ = false;
    // Width of the title line's text in its font, measured when the text changes.
    int lauftextWidth_ = 0;
    QTimer* recTimer_ = nullptr;
    QElapsedTimer recordStart_;
    QString savedBitrateText_;
};
