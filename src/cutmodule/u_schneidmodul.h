// The cut editor's window: the scrollable waveform with the cut strip under it, the marker,
// cut and playback controls, and the preview's tempo, volume and equalizer. It draws and
// forwards; the work is CutEditor's.
#pragma once

#include "cutmodule/CutEditor.h"
#include "cutmodule/CutJob.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class SqliteDb;
class Tfrm_sortCuts;

class Tfrm_schneidmodul : public QDialog {
    Q_OBJECT
public:
    // Opens path for cutting in a view of viewWidth columns (0: the screen's width); the cut
    // lists live in db, which the main window owns.
    Tfrm_schneidmodul(SqliteDb& db, const QString& path, QWidget* parent = nullptr,
                      int viewWidth = 0);
    ~Tfrm_schneidmodul() override;

    // Empty when the title opened; else the message, and the window should not be shown.
    QString openError() const { return openError_; }
    CutEditor& editor() { return *editor_; }

    // Questions and messages go through these, so that tests can answer them.
    std::function<bool(const QString&)> ask;
    std::function<void(const QString&)> tell;
    // Applies the equalizer window's settings to the preview channel.
    std::function<void(HSTREAM)> equalizerSettings;

    // Runs one of the three cut operations with a progress window and its Cancel button;
    // the window stays live meanwhile. watch, when set, sees the running job (tests).
    CutResult runCutOperation(CutOperation op);
    std::function<void(CutJob&)> watch;
    // Opens the sort-cuts dialog and redraws the strip after it.
    void openSortDialog();
    Tfrm_sortCuts* sortDialog() const { return sortDialog_.get(); }
    QMenu* popupMenu() const { return popup_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void SetLanguages();
    void refresh();
    void paintWave(QPainter& p, const QRect& area);
    void paintCuts(QPainter& p);
    void openHelp();
    void scrollTo(int64_t column);
    int64_t scrollPosition() const;

    void buildCutMenu();

    SqliteDb& db_;
    std::unique_ptr<CutEditor> editor_;
    std::unique_ptr<Tfrm_sortCuts> sortDialog_;
    QAction* streamCopy_ = nullptr;
    QString openError_;
    int viewWidth_ = 0;

    QScrollArea* scrollBox_ = nullptr;
    QWidget* PB = nullptr;
    QWidget* pb_cuts = nullptr;
    QLabel* pnl_time = nullptr;
    QLabel* lbl_zeitvon = nullptr;
    QLabel* lbl_zeitBis = nullptr;
    QLabel* lbl_von = nullptr;
    QLabel* lbl_bis = nullptr;
    QLabel* lbl_cutNr = nullptr;
    QLabel* lbl_volume = nullptr;
    QLabel* lbl_passes = nullptr;
    QWidget* pnl_markers = nullptr;
    QWidget* pnl_cutnr = nullptr;
    QToolButton* btn_selstart = nullptr;
    QToolButton* btn_selstop = nullptr;
    QPushButton* btn_feinLeft = nullptr;
    QPushButton* btn_feinRight = nullptr;
    QPushButton* btn_cutnr = nullptr;
    QSpinBox* UpDown = nullptr;
    QCheckBox* btn_neuerSchnitt = nullptr;
    QPushButton* btn_schnittSpeichern = nullptr;
    QPushButton* btn_schnittLoeschen = nullptr;
    QPushButton* btn_deleteAllCuts = nullptr;
    QPushButton* btn_cutbreak = nullptr;
    QPushButton* spdbtn_pause = nullptr;
    QPushButton* spdbtn_stop = nullptr;
    QPushButton* btn_playTitel = nullptr;
    QPushButton* btn_playSchnittBereich = nullptr;
    QPushButton* btn_alleSchnitteSpielen = nullptr;
    QSlider* slVolumeOut = nullptr;
    QCheckBox* cb_equalizer = nullptr;
    QSlider* tb_Tempo = nullptr;
    QSpinBox* sp_tempo = nullptr;
    QPushButton* sbt_Temponormal = nullptr;
    QLineEdit* ed_loopcount = nullptr;
    QPushButton* btn_infinite = nullptr;
    QPushButton* btn_Schnitteordnen = nullptr;
    QPushButton* btn_Help = nullptr;
    QLabel* status0_ = nullptr;
    QLabel* status1_ = nullptr;
    QMenu* popup_ = nullptr;
    QTimer* Timer1 = nullptr;
    QString timestring_;
    bool closing_ = false;
};
