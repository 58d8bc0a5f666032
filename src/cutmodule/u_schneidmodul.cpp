/*
 * Builds the cut editor's modal window and keeps it in step with a CutEditor, which owns the
 * title, the cuts and playback. Waveform and cut strip sit side by side in one wide widget with
 * one pixel per column, so a mouse x, a scroll value and a column are the same number. Every
 * control forwards to an editor method and then calls refresh(), which copies the editor's state
 * back into the widgets and repaints. Timer1 polls the editor every 60 ms for the time display and
 * panel state. Escape and the close button both go through reject(), which asks before closing.
 */
#include "cutmodule/u_schneidmodul.h"
#include "cutmodule/u_sortCuts.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Fixed height of the scroll area; the window is 280 pixels taller, and the waveform and strip
// share this height minus the horizontal scroll bar.
constexpr int kScrollBoxHeight = 450;
// Height of the cut strip, taken from the bottom of the scrolled area; the waveform gets the rest.
constexpr int kStripHeight = 20;

const QColor cl_spectrumGray(102, 205, 170);
const QColor cl_marked(128, 128, 128);
const QColor cl_selection(255, 0, 255);
const QColor cl_left(255, 0, 255);
const QColor cl_right(255, 0, 255);
const QColor cl_Timeline(255, 255, 255);
const QColor HGF(128, 128, 128);

// A paint box: paints and takes left clicks through the window's functions.
class PaintBox : public QWidget {
public:
    // paint receives the exposed rectangle, and click receives the x of a left press in the box's
    // own coordinates.
    PaintBox(QWidget* parent, std::function<void(QPainter&, const QRect&)> paint,
             std::function<void(int x)> click)
        : QWidget(parent), paint_(std::move(paint)), click_(std::move(click)) {
        // Both painters fill their whole area first (black or HGF), so Qt need not clear the
        // background before calling them.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        // Only the exposed rectangle is passed on; paintWave limits its column loop to it, so
        // scrolling repaints a strip rather than the whole title.
        paint_(p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Both boxes sit at x 0 of the scrolled widget, so this x is already a waveform column.
        if (e->button() == Qt::LeftButton)
            click_(int(e->position().x()));
    }

private:
    std::function<void(QPainter&, const QRect&)> paint_;
    std::function<void(int)> click_;
};

// One wheel step scrolls one view width.
class WaveScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* e) override {
        // Vertical wheel movement is used first; horizontal movement is used only when there is no
        // vertical part.
        const int delta = e->angleDelta().y() ? e->angleDelta().y() : e->angleDelta().x();
        if (delta == 0)
            return;
        QScrollBar* bar = horizontalScrollBar();
        // Turning the wheel forward (positive delta) moves one viewport width to the left, and
        // backward moves one width to the right; the scroll bar clamps the value to its range.
        bar->setValue(bar->value() - (delta > 0 ? 1 : -1) * viewport()->width());
        // Accepted so the wheel event does not travel on to the dialog.
        e->accept();
    }
};

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // No focus, so Space, bound below to pause, never presses whichever button was clicked last.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

Tfrm_schneidmodul::Tfrm_schneidmodul(SqliteDb& db, const QString& path, QWidget* parent,
                                     int viewWidth)
    : QDialog(parent), db_(db) {
    setObjectName(QStringLiteral("frm_schneidmodul"));
    setModal(true);
    setWindowTitle(QStringLiteral("Schneidmodul"));
    // ask and tell are set before the hooks, which call them through the members at call time, so
    // a test that replaces ask or tell later is still used by the editor.
    ask = [this](const QString& text) {
        return QMessageBox::question(this, QString(), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    tell = [this](const QString& text) { QMessageBox::information(this, QString(), text); };
    CutEditor::Hooks hooks;
    hooks.message = [this](const QString& t) { tell(t); };
    hooks.confirm = [this](const QString& t) { return ask(t); };
    // The editor may ask for a repaint while open() runs, before build() has created the boxes,
    // hence the null checks.
    hooks.repaint = [this] {
        if (PB)
            PB->update();
        if (pb_cuts)
            pb_cuts->update();
    };
    hooks.scrollTo = [this](int64_t c) { scrollTo(c); };
    hooks.scrollPosition = [this] { return scrollPosition(); };
    hooks.processEvents = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); };
    // Applies the equalizer only when a handler has been set on the window.
    hooks.equalizerOn = [this](HSTREAM ch) {
        if (equalizerSettings)
            equalizerSettings(ch);
    };
    editor_ = std::make_unique<CutEditor>(db, hooks);
    // Without a given width the view is the screen width minus 18, the same 18 added back by
    // resize below; for example, a 1920-pixel screen gives 1902 columns and a 1920-wide window.
    // 1262 is used when there is no screen.
    viewWidth_ = viewWidth > 0 ? viewWidth : (screen() ? screen()->geometry().width() - 18 : 1262);
    // open() must come before build(), which reads the column count from the editor's geometry. On
    // failure the widgets are still built and labelled, but nothing is played.
    openError_ = editor_->open(path, viewWidth_);
    build();
    SetLanguages();
    resize(viewWidth_ + 18, kScrollBoxHeight + 280);
    if (!openError_.isEmpty())
        return;
    status0_->setText(editor_->durationStatus());
    status1_->setText(QFileInfo(path).fileName());
    // The volume defaults to 10 when the settings hold none. Because setValue emits no signal when
    // the value does not change (for example 0), the editor is told explicitly on the next line.
    slVolumeOut->setValue(iniInt(SettingsKeys::kSettings, SettingsKeys::kVolume, 10));
    editor_->setVolume(slVolumeOut->value(), slVolumeOut->maximum());
    // The field starts with "1" and textChanged does not fire for that initial text, so the pass
    // count is passed on by hand.
    editor_->setPasses(ed_loopcount->text());
    editor_->f_PlayFile();
    Timer1->start(60);
    // The first columns are drawn as soon as the scan has them, not on the next 60 ms tick.
    auto* firstColumns = new QTimer(this);
    // Ticks every 10 ms until the scanner has written a column or has finished, or until there is
    // no scanner at all, then repaints once and removes itself.
    connect(firstColumns, &QTimer::timeout, this, [this, firstColumns] {
        const WaveformScanner* s = editor_->scanner();
        if (s && s->reached() < 0 && !s->finished())
            return;
        if (PB)
            PB->update();
        firstColumns->stop();
        // deleteLater, because the timer is still inside its own timeout slot here.
        firstColumns->deleteLater();
    });
    firstColumns->start(10);
}

Tfrm_schneidmodul::~Tfrm_schneidmodul() {
    // Timer1 is a child that only the QDialog base deletes, after editor_ is gone, so it is
    // stopped first.
    Timer1->stop();
}

void Tfrm_schneidmodul::build() {
    const WaveGeometry g = editor_->geometry();
    auto* root = new QVBoxLayout(this);
    scrollBox_ = new WaveScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setFixedHeight(kScrollBoxHeight);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* inner = new QWidget;
    // One pixel per column, with at least 1 so the widget is never zero wide when there are no
    // columns.
    const int width = int(std::max<int64_t>(1, g.columns));
    // Because the scroll bar's height is subtracted, nothing scrolls vertically. For example, with
    // a 17-pixel bar the area is 433 high: the waveform gets 413 and the strip 20.
    const int innerHeight =
        kScrollBoxHeight - scrollBox_->horizontalScrollBar()->sizeHint().height();
    inner->setFixedSize(width, innerHeight);
    PB = new PaintBox(
        inner, [this](QPainter& p, const QRect& r) { paintWave(p, r); },
        [this](int x) {
            // A click on the waveform hides the fine-tune buttons; only the marker buttons show
            // them again.
            editor_->PBMouseDown(x);
            btn_feinLeft->hide();
            btn_feinRight->hide();
            refresh();
        });
    PB->setObjectName(QStringLiteral("PB"));
    // The waveform fills the top and the cut strip (next) the bottom 20 pixels of the same column
    // range.
    PB->setGeometry(0, 0, width, innerHeight - kStripHeight);
    pb_cuts = new PaintBox(
        inner, [this](QPainter& p, const QRect&) { paintCuts(p); },
        [this](int x) {
            editor_->pb_cutsMouseDown(x);
            refresh();
        });
    pb_cuts->setObjectName(QStringLiteral("pb_cuts"));
    pb_cuts->setGeometry(0, innerHeight - kStripHeight, width, kStripHeight);
    // Handed to the scroll area only after the boxes are placed inside it.
    scrollBox_->setWidget(inner);
    root->addWidget(scrollBox_);

    pnl_time = new QLabel(QStringLiteral("00:00:00,000"), this);
    pnl_time->setObjectName(QStringLiteral("pnl_time"));
    pnl_time->setAlignment(Qt::AlignCenter);
    pnl_time->setFixedHeight(40);
    QFont big = pnl_time->font();
    big.setPointSize(16);
    pnl_time->setFont(big);
    root->addWidget(pnl_time);

    // Markers, fine-tuning and the selection times.
    pnl_markers = new QWidget(this);
    pnl_markers->setObjectName(QStringLiteral("pnl_markers"));
    pnl_markers->setAutoFillBackground(true);
    QPalette pal = pnl_markers->palette();
    // The same gray palette is reused for the cut-number panel below.
    pal.setColor(QPalette::Window, HGF);
    pnl_markers->setPalette(pal);
    auto* markers = new QHBoxLayout(pnl_markers);
    lbl_zeitvon = new QLabel(pnl_markers);
    lbl_zeitvon->setObjectName(QStringLiteral("lbl_zeitvon"));
    lbl_von = new QLabel(pnl_markers);
    btn_selstart = new QToolButton(pnl_markers);
    btn_selstart->setObjectName(QStringLiteral("btn_selstart"));
    btn_selstart->setText(QStringLiteral("["));
    btn_feinLeft = button(pnl_markers, "btn_feinLeft", QStringLiteral("|<"));
    btn_feinRight = button(pnl_markers, "btn_feinRight", QStringLiteral(">|"));
    btn_feinLeft->setToolTip(QStringLiteral("Startposition (Edit by Pixelmode)"));
    btn_feinRight->setToolTip(QStringLiteral("Endposition (Edit by Pixelmode)"));
    btn_selstop = new QToolButton(pnl_markers);
    btn_selstop->setObjectName(QStringLiteral("btn_selstop"));
    btn_selstop->setText(QStringLiteral("]"));
    lbl_bis = new QLabel(pnl_markers);
    lbl_zeitBis = new QLabel(pnl_markers);
    lbl_zeitBis->setObjectName(QStringLiteral("lbl_zeitBis"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbl_zeitvon, lbl_von, btn_selstart, btn_feinLeft,
                                         btn_feinRight, btn_selstop, lbl_bis, lbl_zeitBis})
        markers->addWidget(w);
    // Hidden until btn_selstart or btn_selstop reports that a marker was set.
    btn_feinLeft->hide();
    btn_feinRight->hide();
    root->addWidget(pnl_markers, 0, Qt::AlignHCenter);

    // The cut number and the cut commands.
    pnl_cutnr = new QWidget(this);
    pnl_cutnr->setAutoFillBackground(true);
    pnl_cutnr->setPalette(pal);
    auto* cuts = new QHBoxLayout(pnl_cutnr);
    lbl_cutNr = new QLabel(pnl_cutnr);
    btn_cutnr = button(pnl_cutnr, "btn_cutnr", QStringLiteral("1"));
    UpDown = new QSpinBox(pnl_cutnr);
    UpDown->setObjectName(QStringLiteral("UpDown"));
    // The cut numbers run from 1 to maxCuts, the same slots the painters loop over.
    UpDown->setRange(1, maxCuts);
    UpDown->setFocusPolicy(Qt::NoFocus);
    btn_neuerSchnitt = new QCheckBox(pnl_cutnr);
    btn_neuerSchnitt->setObjectName(QStringLiteral("btn_neuerSchnitt"));
    btn_neuerSchnitt->setFocusPolicy(Qt::NoFocus);
    btn_schnittSpeichern = button(pnl_cutnr, "btn_schnittSpeichern", QString());
    btn_schnittLoeschen = button(pnl_cutnr, "btn_schnittLoeschen", QString());
    btn_deleteAllCuts = button(pnl_cutnr, "btn_deleteAllCuts", QString());
    btn_cutbreak = button(pnl_cutnr, "btn_cutbreak", QString());
    for (QWidget* w : std::initializer_list<QWidget*>{
             lbl_cutNr, btn_cutnr, UpDown, btn_neuerSchnitt, btn_schnittSpeichern,
             btn_schnittLoeschen, btn_deleteAllCuts, btn_cutbreak})
        cuts->addWidget(w);
    root->addWidget(pnl_cutnr, 0, Qt::AlignHCenter);

    // Playback and the preview's settings.
    auto* playRow = new QHBoxLayout;
    spdbtn_pause = button(this, "spdbtn_pause", QStringLiteral("❚❚"));
    spdbtn_stop = button(this, "spdbtn_stop", QStringLiteral("■"));
    btn_playTitel = button(this, "btn_playTitel", QString());
    btn_playSchnittBereich = button(this, "btn_playSchnittBereich", QString());
    btn_alleSchnitteSpielen = button(this, "btn_alleSchnitteSpielen", QString());
    lbl_volume = new QLabel(this);
    slVolumeOut = new QSlider(Qt::Horizontal, this);
    slVolumeOut->setObjectName(QStringLiteral("slVolumeOut"));
    slVolumeOut->setRange(0, 100);
    slVolumeOut->setFocusPolicy(Qt::NoFocus);
    cb_equalizer = new QCheckBox(QStringLiteral("Equalizer"), this);
    cb_equalizer->setObjectName(QStringLiteral("cb_equalizer"));
    cb_equalizer->setFocusPolicy(Qt::NoFocus);
    auto* tempoLabel = new QLabel(QStringLiteral("Tempo:"), this);
    tb_Tempo = new QSlider(Qt::Horizontal, this);
    tb_Tempo->setObjectName(QStringLiteral("tb_Tempo"));
    tb_Tempo->setRange(-100, 100);
    tb_Tempo->setFocusPolicy(Qt::NoFocus);
    sp_tempo = new QSpinBox(this);
    sp_tempo->setObjectName(QStringLiteral("sp_tempo"));
    sp_tempo->setRange(-100, 100);
    sbt_Temponormal = button(this, "sbt_Temponormal", QStringLiteral("↓"));
    sbt_Temponormal->setToolTip(QStringLiteral("normal position"));
    lbl_passes = new QLabel(this);
    ed_loopcount = new QLineEdit(QStringLiteral("1"), this);
    ed_loopcount->setObjectName(QStringLiteral("ed_loopcount"));
    ed_loopcount->setToolTip(QStringLiteral("0 = unendlich viele Durchläufe"));
    // Accepts only digits and the three characters listed; setPasses interprets the text.
    ed_loopcount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9$%']*")), ed_loopcount));
    ed_loopcount->setMaximumWidth(60);
    btn_infinite = button(this, "btn_infinite", QString(QChar(0x1957)));
    btn_Schnitteordnen = button(this, "btn_Schnitteordnen", QString());
    btn_Help = button(this, "btn_Help", QString());
    btn_Help->setToolTip(QStringLiteral("PDF-File"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             spdbtn_pause, spdbtn_stop, btn_playTitel, btn_playSchnittBereich,
             btn_alleSchnitteSpielen, lbl_volume, slVolumeOut, cb_equalizer, tempoLabel, tb_Tempo,
             sp_tempo, sbt_Temponormal, lbl_passes, ed_loopcount, btn_infinite, btn_Schnitteordnen,
             btn_Help})
        playRow->addWidget(w);
    root->addLayout(playRow);

    auto* statusRow = new QHBoxLayout;
    status0_ = new QLabel(this);
    status0_->setObjectName(QStringLiteral("StatusBar0"));
    status0_->setFixedWidth(300);
    status1_ = new QLabel(this);
    status1_->setObjectName(QStringLiteral("StatusBar1"));
    statusRow->addWidget(status0_);
    statusRow->addWidget(status1_, 1);
    root->addLayout(statusRow);

    buildCutMenu();

    Timer1 = new QTimer(this);
    // Each tick advances the editor, then rewrites the time label only when its text has changed,
    // and copies the editor's panel state, which can change during playback without any click.
    connect(Timer1, &QTimer::timeout, this, [this] {
        editor_->Timer1Timer();
        const QString t = editor_->timeText();
        if (t != timestring_) {
            timestring_ = t;
            pnl_time->setText(t);
        }
        pnl_cutnr->setEnabled(editor_->panelsEnabled);
        pnl_markers->setEnabled(editor_->panelsEnabled);
    });

    // ---- wiring ----
    connect(btn_neuerSchnitt, &QCheckBox::clicked, this, [this](bool on) {
        // The checkbox's new state is passed to the editor; refresh then sets it back from editor
        // state with signals blocked.
        editor_->btn_neuerSchnittClick(on);
        refresh();
    });
    connect(btn_selstart, &QToolButton::clicked, this, [this] {
        // The fine-tune buttons appear only when the editor reports that the marker was set.
        if (editor_->btn_SelStartClick()) {
            btn_feinLeft->show();
            btn_feinRight->show();
        }
        refresh();
    });
    connect(btn_selstop, &QToolButton::clicked, this, [this] {
        if (editor_->btn_selstopClick()) {
            btn_feinLeft->show();
            btn_feinRight->show();
        }
        refresh();
    });
    connect(btn_feinLeft, &QPushButton::clicked, this, [this] {
        // The left fine-tune button steps by +1 and the right one by -1, as Ctrl+Left and
        // Ctrl+Right do below.
        editor_->Feintuning(+1);
        refresh();
    });
    connect(btn_feinRight, &QPushButton::clicked, this, [this] {
        editor_->Feintuning(-1);
        refresh();
    });
    connect(UpDown, &QSpinBox::valueChanged, this, [this](int v) {
        // refresh sets the spin box with its signals blocked, so this guard only skips a value the
        // editor already has.
        if (v == editor_->cutNumber())
            return;
        editor_->setCutNumber(v);
        refresh();
    });
    connect(btn_cutnr, &QPushButton::clicked, this, [this] {
        // The button shows the current cut number, so a click applies that number again.
        editor_->setCutNumber(btn_cutnr->text().trimmed().toInt());
        refresh();
    });
    // Connects a button to a parameterless CutEditor member, called through editor_ at click time
    // and followed by refresh.
    auto act = [this](QPushButton* b, void (CutEditor::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] {
            (editor_.get()->*f)();
            refresh();
        });
    };
    act(btn_schnittSpeichern, &CutEditor::btn_schnittSpeichernClick);
    act(btn_schnittLoeschen, &CutEditor::btn_schnittLoeschenClick);
    act(btn_deleteAllCuts, &CutEditor::deleteAllCuts);
    act(btn_cutbreak, &CutEditor::doBreakCuts);
    act(btn_playTitel, &CutEditor::btn_playTitelClick);
    act(btn_playSchnittBereich, &CutEditor::btn_playSchnittBereichClick);
    act(btn_alleSchnitteSpielen, &CutEditor::btn_alleSchnitteSpielenClick);
    act(spdbtn_pause, &CutEditor::spdbtn_pauseClick);
    act(spdbtn_stop, &CutEditor::spdbtn_stopClick);
    connect(slVolumeOut, &QSlider::valueChanged, this,
            [this](int v) { editor_->setVolume(v, slVolumeOut->maximum()); });
    connect(tb_Tempo, &QSlider::valueChanged, this, [this](int v) {
        editor_->setTempo(v);
        // The slider and the spin box mirror each other; the loop ends because neither emits
        // valueChanged for an unchanged value. The normal-tempo button sets 0 on the spin box,
        // which reaches the editor through the slider.
        sp_tempo->setValue(v);
    });
    connect(sp_tempo, &QSpinBox::valueChanged, tb_Tempo, &QSlider::setValue);
    connect(sbt_Temponormal, &QPushButton::clicked, this, [this] { sp_tempo->setValue(0); });
    connect(cb_equalizer, &QCheckBox::toggled, this,
            [this](bool on) { editor_->setEqualizer(on); });
    connect(ed_loopcount, &QLineEdit::textChanged, this,
            [this](const QString& t) { editor_->setPasses(t); });
    connect(btn_infinite, &QPushButton::clicked, this,
            [this] { ed_loopcount->setText(QStringLiteral("0")); });
    connect(btn_Schnitteordnen, &QPushButton::clicked, this, &Tfrm_schneidmodul::openSortDialog);
    connect(btn_Help, &QPushButton::clicked, this, &Tfrm_schneidmodul::openHelp);

    auto key = [this](const QKeySequence& k, std::function<void()> f) {
        auto* s = new QShortcut(k, this);
        // Window-wide, so the keys work whichever child has focus; each handler is followed by
        // refresh like the buttons.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, f] {
            f();
            refresh();
        });
    };
    key(QKeySequence(Qt::Key_Space), [this] { editor_->spdbtn_pauseClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { editor_->Feintuning(+1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { editor_->Feintuning(-1); });
}

void Tfrm_schneidmodul::SetLanguages() {
    // Language is assigned before any tx lookup below; it defaults to 1 when the settings hold
    // none.
    Language = effectiveLanguage(iniInt(SettingsKeys::kSettings, SettingsKeys::kLanguage, 1));
    lbl_von->setText(tx(Tx::CutFrom));
    lbl_bis->setText(tx(Tx::CutTo));
    lbl_cutNr->setText(tx(Tx::CutNumber));
    btn_cutnr->setToolTip(tx(Tx::GoToCutHint));
    btn_neuerSchnitt->setText(tx(Tx::NewCut));
    btn_schnittSpeichern->setText(tx(Tx::SaveCut));
    btn_schnittLoeschen->setText(tx(Tx::DeleteCut));
    btn_deleteAllCuts->setText(tx(Tx::DeleteAllCuts));
    btn_cutbreak->setText(tx(Tx::CancelCutting));
    btn_playTitel->setText(tx(Tx::PlayTitle));
    btn_playTitel->setToolTip(tx(Tx::PlayTitleHint));
    btn_playSchnittBereich->setText(tx(Tx::CurrentCut));
    btn_playSchnittBereich->setToolTip(tx(Tx::PlayCutHint));
    btn_alleSchnitteSpielen->setText(tx(Tx::AllCuts));
    btn_alleSchnitteSpielen->setToolTip(tx(Tx::PlayAllCutsHint));
    lbl_volume->setText(tx(Tx::Volume));
    lbl_passes->setText(tx(Tx::CutPasses));
    btn_Schnitteordnen->setText(tx(Tx::ArrangeCuts));
    btn_Help->setText(tx(Tx::CutHelp));
}

void Tfrm_schneidmodul::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    setWindowTitle(QStringLiteral("Schneidmodul - ") + editor_->path());
    // The title carries the path only from here on; the constructor sets a plain title.
    editor_->FormShow();
    refresh();
}

void Tfrm_schneidmodul::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (scrollBox_) {
        // Guarded because the scroll area exists only after build(). The editor learns the new
        // view width, and arrow and page steps scroll one full view, like the wheel.
        editor_->setViewWidth(scrollBox_->viewport()->width());
        scrollBox_->horizontalScrollBar()->setSingleStep(scrollBox_->viewport()->width());
        scrollBox_->horizontalScrollBar()->setPageStep(scrollBox_->viewport()->width());
    }
}

void Tfrm_schneidmodul::refresh() {
    CutEditor& ed = *editor_;
    // The marker lines are brought up to date first, since the fields read below come from them.
    ed.markerLines();
    btn_cutnr->setText(QString::number(ed.cutNumber()));
    {
        // The widgets are set with their signals blocked, so this copy back does not call
        // setCutNumber or btn_neuerSchnittClick again.
        const QSignalBlocker block(UpDown);
        // Clamped into the spin box's range 1..maxCuts, which may not hold every cut number the
        // editor returns; the button above shows the number unclamped.
        UpDown->setValue(std::clamp(ed.cutNumber(), 1, maxCuts));
    }
    {
        const QSignalBlocker block(btn_neuerSchnitt);
        btn_neuerSchnitt->setChecked(ed.newCut);
    }
    btn_selstart->setEnabled(ed.markersEnabled);
    btn_selstop->setEnabled(ed.markersEnabled);
    // With neither marker set there is nothing to fine-tune, so the buttons are hidden whatever
    // showed them.
    if (!ed.sel_start && !ed.sel_stop) {
        btn_feinLeft->hide();
        btn_feinRight->hide();
    }
    lbl_zeitvon->setText(ed.startText());
    lbl_zeitBis->setText(ed.stopText());
    pnl_cutnr->setEnabled(ed.panelsEnabled);
    pnl_markers->setEnabled(ed.panelsEnabled);
    PB->update();
    pb_cuts->update();
}

void Tfrm_schneidmodul::paintWave(QPainter& p, const QRect& area) {
    p.fillRect(area, Qt::black);
    CutEditor& ed = *editor_;
    const WaveGeometry g = ed.geometry();
    const WaveformScanner* scan = ed.scanner();
    // A bytesPerColumn of 0 would divide by zero below; without a scanner there are no peaks, so
    // the view stays black.
    if (g.bytesPerColumn == 0 || !scan)
        return;
    ed.markerLines();
    // The centre line sits at half the box height; left peaks are drawn upward from it and right
    // peaks downward.
    const int ht = std::max(1, PB->height() / 2);
    const CutSlots& cuts = ed.cuts();
    const int64_t bpp = g.bytesPerColumn;
    // Quiet columns (|level| <= 8, also those a measurement skipped) repeat the last loud one;
    // start a little left of the exposed area so the repeat matches a full redraw.
    const int64_t from = std::max<int64_t>(0, area.left() - 64);
    const int64_t to = std::min<int64_t>(g.columns - 1, area.right());
    int32_t lastL = 0, lastR = 0;
    for (int64_t x = from; x <= to; ++x) {
        // Columns strictly between the markers are drawn in the selection colour and skip the cut
        // test. Otherwise any stored cut covering the column grays it; for example, with bpp 3528
        // a cut from 352800 to 705600 spans columns 100 to 200 and grays 101 to 199.
        const bool selected = ed.x_left < x && x < ed.x_right;
        QColor pen = selected ? cl_selection : cl_spectrumGray;
        for (int i = 1; i <= maxCuts && !selected; ++i) {
            if (cuts.isEmpty(i))
                continue;
            if (cuts.slot(i).start / bpp < x && x < cuts.slot(i).stop / bpp)
                pen = cl_marked;
        }
        int32_t L = scan->left(x), R = scan->right(x);
        if (std::abs(L) <= 8)
            L = lastL;
        else
            lastL = L;
        if (std::abs(R) <= 8)
            R = lastR;
        else
            lastR = R;
        // Columns left of the exposed area are walked only to carry lastL and lastR forward;
        // nothing is drawn for them.
        if (x < area.left())
            continue;
        p.setPen(pen);
        // Scaled in 64 bits. For example, a level of 16384 with ht 206 draws 16384*206/32768 = 103
        // pixels above the centre.
        p.drawLine(int(x), ht, int(x), ht - int(int64_t(L) * ht / 32768));
        p.drawLine(int(x), ht, int(x), ht + int(int64_t(R) * ht / 32768));
    }
    auto line = [&](int64_t position, const QColor& c) {
        // A position of 0 or less draws no line, so an unset loop end or play position leaves
        // nothing on the view.
        if (position <= 0)
            return;
        p.setPen(c);
        const int xx = int(position / bpp);
        p.drawLine(xx, 0, xx, PB->height());
    };
    const CutEditor::Range l = ed.loop();
    line(l.start, cl_left);
    line(l.stop, cl_right);
    // The play position is drawn only while the editor has a channel.
    if (ed.channel())
        line(ed.actualPos, cl_Timeline);
    p.setPen(Qt::white);
    // Every stored cut's two ends get white lines drawn over the waveform, whether or not the cut
    // is selected.
    for (int i = 1; i <= maxCuts; ++i) {
        if (cuts.isEmpty(i))
            continue;
        p.drawLine(int(cuts.slot(i).start / bpp), 0, int(cuts.slot(i).start / bpp), PB->height());
        p.drawLine(int(cuts.slot(i).stop / bpp), 0, int(cuts.slot(i).stop / bpp), PB->height());
    }
}

void Tfrm_schneidmodul::paintCuts(QPainter& p) {
    // Also bails out on bpp 0, leaving just the gray strip.
    p.fillRect(pb_cuts->rect(), HGF);
    CutEditor& ed = *editor_;
    const int64_t bpp = ed.geometry().bytesPerColumn;
    if (bpp == 0)
        return;
    const CutSlots& cuts = ed.cuts();
    const int h = pb_cuts->height();
    for (int i = 1; i <= maxCuts; ++i) {
        if (cuts.isEmpty(i))
            continue;
        const int x1 = int(cuts.slot(i).start / bpp), x2 = int(cuts.slot(i).stop / bpp);
        // Each stored cut is a black box between its column ends, with its slot number written
        // near the middle.
        p.fillRect(QRect(QPoint(x1, 1), QPoint(x2, h - 1)), Qt::black);
        p.setPen(Qt::white);
        p.drawText(QPoint((x1 + x2) / 2 - 2, h - 5), QString::number(i));
    }
    // Brackets around the cut being defined.
    p.setPen(QPen(ed.newCut ? QColor(0, 255, 0) : HGF, 2));
    const int xl = int(ed.FCutXL), xr = int(ed.FCutXR);
    // The left bracket opens rightward from FCutXL and the right one closes leftward at FCutXR,
    // each with 10-pixel arms at the top and bottom.
    p.drawLine(xl + 1, 0, xl + 1, h);
    p.drawLine(xl + 1, 1, xl + 10, 1);
    p.drawLine(xl + 1, h - 1, xl + 10, h - 1);
    p.drawLine(xr, 0, xr, h);
    p.drawLine(xr - 1, 1, xr - 10, 1);
    p.drawLine(xr - 1, h - 1, xr - 10, h - 1);
}

void Tfrm_schneidmodul::scrollTo(int64_t column) {
    // One pixel per column, so a column is directly a scroll bar value.
    if (scrollBox_)
        scrollBox_->horizontalScrollBar()->setValue(int(column));
}

int64_t Tfrm_schneidmodul::scrollPosition() const {
    return scrollBox_ ? scrollBox_->horizontalScrollBar()->value() : 0;
}

void Tfrm_schneidmodul::contextMenuEvent(QContextMenuEvent* e) {
    // The actions are enabled only when the store holds cuts for this path. The stream-copy item
    // is set afterwards, so for an .mp3 file it is enabled even without cuts.
    const bool any = editor_->store().hasCuts(editor_->path());
    for (QAction* a : popup_->actions())
        a->setEnabled(any);
    streamCopy_->setEnabled(cutExtension(editor_->path()) == QLatin1String(".mp3"));
    popup_->popup(e->globalPos());
}

void Tfrm_schneidmodul::openHelp() {
    // Backslashes in the text's relative path become slashes before it is joined to AppPath.
    const QString rel = tx(Tx::CutHelpFilePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString file = AppPath + rel;
    // The same message appears whether the file is missing or the system could not open it.
    if (!QFileInfo(file).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        tell(tx(Tx::NoHelpFile));
}

void Tfrm_schneidmodul::reject() {
    // Escape and the window's close button both end here; only Yes closes.
    if (!closing_ && !ask(tx(Tx::LeaveCutModule)))
        return;
    closing_ = true;
    // Timer1 is stopped before the editor stops, so no tick reaches a stopped editor.
    Timer1->stop();
    editor_->stopAll();
    QDialog::reject();
}

void Tfrm_schneidmodul::closeEvent(QCloseEvent* e) {
    // The event itself never closes the window; reject() asks and closes only on Yes.
    e->ignore();
    reject();
}
