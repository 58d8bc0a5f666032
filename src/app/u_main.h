// The main window: owns the subsystems, lays out the regions, and wires their commands.
// Start-up, closing to the tray and shut-down follow a fixed order (see u_main.cpp).
#pragma once

#include <QMainWindow>
#include <QPointer>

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
class TTagPanel;
class MprisPlayer;
class ScrollingText;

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
    PlaylistModel* playlist() const { return model_; }
    PlaylistStore* playlistStore() const { return store_; }
    PlayControl* player() const { return player_; }
    QLabel* statusPanel(int i) const { return statusPanels_[i]; }
    bool isStarted() const { return painted; }

public slots:
    // A file handed over by a second start.
    void WndParams(const QString& path);
    void ac_StartExecute();
    // Adds (or selects) a title given from outside and plays it, or loads a playlist.
    void openParameterFile(const QString& file);
    void ac_beenden();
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
    void buildInfoPanel();
    void buildMainPanel();
    void buildControlPanel(QWidget* parent);
    void buildBottomBar(QWidget* parent);
    void buildStatusBar();
    void buildMenus();
    void buildListMenu();
    void buildCoverMenu();
    void buildTray();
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

    // Conversion of ticked rows (u_main_conversion.cpp).
    void wireConversion();

    // Tag panel and covers (u_main_tags.cpp).
    void wireTagPanel();

    // Menu commands of the frame (u_main_commands.cpp).
    void wireFrameCommands();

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
    void btn_fromPositionClick();
    bool eventFilter(QObject* o, QEvent* e) override;

    // State of the life cycle.
    bool painted = false;
    bool BeendenClicked = false;
    bool destroyed_ = false;
    bool playAfterFileSelect_ = true;
    int pcount = 0;
    int i_index = -1;
    int pnlInfoWidth = 320;

    // Regions and controls, named as the window's controls are named.
    QSplitter* splitter_ = nullptr;
    QWidget* pnl_Info = nullptr;
    QLabel* Img_BigCover = nullptr;
    QLineEdit* edTagTitel = nullptr;
    QLineEdit* edInterpret = nullptr;
    QLineEdit* edAlbuminterpret = nullptr;
    QLineEdit* edAlbum = nullptr;
    QLineEdit* edJahr = nullptr;
    QLineEdit* edTrack = nullptr;
    QComboBox* cbGenre = nullptr;
    QLineEdit* edKommentar = nullptr;
    QLineEdit* edLaenge = nullptr;
    QLineEdit* edBitrate = nullptr;
    QLabel* lbVBR = nullptr;
    QLineEdit* edKomponist = nullptr;
    QLineEdit* edCopyright = nullptr;
    QPushButton* btn_save = nullptr;
    QWidget* pnl_main = nullptr;
    TPlaylistView* ListView = nullptr;
    PlaylistModel* model_ = nullptr;
    PlaylistStore* store_ = nullptr;
    PlaylistEditor* editor_ = nullptr;
    MainPlaylistUi* playlistUi_ = nullptr;
    MainTitleList* titleList_ = nullptr;
    PlayControl* player_ = nullptr;
    PositionStore* positions_ = nullptr;
    FileConverter* converter_ = nullptr;
    TTagPanel* tagPanel_ = nullptr;
    MprisPlayer* mpris_ = nullptr;
    ScrollingText* lauftext_ = nullptr;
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
    QLabel* Img_small = nullptr;
    QWidget* PB_Textanzeige = nullptr;
    QSlider* SBar_SongPos = nullptr;
    QCheckBox* cb_Spectrum = nullptr;
    QCheckBox* cb_Vordergrund = nullptr;
    QPushButton* btn_close = nullptr;
    QLabel* statusPanels_[5] = {};
    QMenu* listMenu_ = nullptr;
    QMenu* coverMenu_ = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QAction* German_ = nullptr;
    QAction* English_ = nullptr;
    QAction* inAktuellePlaylisteEinfgen = nullptr;
    QPointer<Tstartform> startform_;
};
