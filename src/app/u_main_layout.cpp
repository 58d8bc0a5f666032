// The main window's regions: playlist, spectrum, controls, position bar, bottom bar and
// status bar, with the controls' designed names and captions. The tag panel builds its own.
#include "app/u_main.h"
#include "base/Texts.h"
#include "playlist/u_PlaylistView.h"
#include "sound/u_SpectrumBox.h"
#include "tags/u_TagPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression; these object names are what the findChild lookups and the text table
// in the menus code search for.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

// Builds an auto-raised tool button with a 24-pixel icon from the parent's style; an empty hint
// leaves the tool tip unset, so buttons such as spdbtn_previous get theirs later from the tool-tip
// table when the language is applied.
QToolButton* speedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                         const QString& hint) {
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

// Stacks the list, load progress bar, spectrum, controls, position bar and bottom bar with no
// margins or spacing; only the list is added with stretch 1 and the others have fixed heights, so
// any extra height goes to the list. model_, editor_, progressBarLoad and tagPanel_ must exist
// before this runs, since the list view, the reparented bar and the control panel use them.
void TForm1::buildMainPanel() {
    pnl_main = named(new QWidget, "pnl_main");
    auto* v = new QVBoxLayout(pnl_main);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    ListView = named(new TPlaylistView(model_.get(), editor_.get(), pnl_main), "ListView");
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(ListView, 1);

    progressBarLoad->setParent(pnl_main);
    progressBarLoad->setFixedHeight(30);
    // The load progress bar starts hidden and takes no room until something shows it.
    progressBarLoad->hide();
    v->addWidget(progressBarLoad);

    Pnl_Spectrum = named(new QWidget(pnl_main), "Pnl_Spectrum");
    Pnl_Spectrum->setFixedHeight(60);
    auto* sl = new QVBoxLayout(Pnl_Spectrum);
    sl->setContentsMargins(0, 0, 0, 0);
    PB_Spectrum = named(new SpectrumBox(Pnl_Spectrum), "PB_Spectrum");
    sl->addWidget(PB_Spectrum);
    v->addWidget(Pnl_Spectrum);

    Pnl_Steuerelemente = named(new QWidget(pnl_main), "Pnl_Steuerelemente");
    Pnl_Steuerelemente->setFixedHeight(120);
    buildControlPanel(Pnl_Steuerelemente);
    v->addWidget(Pnl_Steuerelemente);

    SBar_SongPos = named(new QSlider(Qt::Horizontal, pnl_main), "SBar_SongPos");
    SBar_SongPos->setFixedHeight(11);
    // A 0..0 range keeps the bar empty until setSongRange gives it the length of a started title.
    SBar_SongPos->setRange(0, 0);
    v->addWidget(SBar_SongPos);

    auto* bottom = named(new QWidget(pnl_main), "pnl_Bottom");
    bottom->setFixedHeight(36);
    buildBottomBar(bottom);
    v->addWidget(bottom);
}

// Lays out three rows: search field and track number, then transport, recording, position and
// volume controls with the level gauges and small cover, then the scrolling text line.
void TForm1::buildControlPanel(QWidget* p) {
    auto* grid = new QVBoxLayout(p);
    grid->setContentsMargins(6, 4, 6, 2);
    grid->setSpacing(2);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(label(p, "lbl_Titelsuche", QStringLiteral("Titelsuche")));
    edTitelsuche = named(new QLineEdit(p), "edTitelsuche");
    edTitelsuche->setMaximumWidth(220);
    row1->addWidget(edTitelsuche);
    auto* lupe = label(p, "imgLupe", QString());
    lupe->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    row1->addWidget(lupe);
    row1->addStretch(1);
    row1->addWidget(label(p, "Label13", QStringLiteral("Track-Nr:")));
    TrackLabel = label(p, "TrackLabel", QStringLiteral("0"));
    row1->addWidget(TrackLabel);
    // Starts as "/ 0"; TrackLabel beside it starts at "0".
    lbl_anzahl = label(p, "lbl_anzahl", QStringLiteral("/ 0"));
    row1->addWidget(lbl_anzahl);
    grid->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    spdBtn_Play = speedButton(p, "spdBtn_Play", QStyle::SP_MediaPlay, QString());
    spdbtn_pause = speedButton(p, "spdbtn_pause", QStyle::SP_MediaPause, QString());
    spdbtn_stop = speedButton(p, "spdbtn_stop", QStyle::SP_MediaStop, QString());
    row2->addWidget(speedButton(p, "spdbtn_previous", QStyle::SP_MediaSkipBackward, QString()));
    row2->addWidget(spdBtn_Play);
    row2->addWidget(spdbtn_pause);
    row2->addWidget(spdbtn_stop);
    row2->addWidget(speedButton(p, "spdbtn_next", QStyle::SP_MediaSkipForward, QString()));
    row2->addSpacing(8);
    // Recording buttons: each an enabled and a disabled twin placed on the same spot.
    for (const char* name : {"btn_Aufnahme", "btn_AufnahmeDisabled"}) {
        auto* b = speedButton(p, name, QStyle::SP_DialogNoButton, QStringLiteral("Aufnahme"));
        // The suffix "Disabled" decides each twin's state: btn_Aufnahme ends enabled and visible,
        // btn_AufnahmeDisabled disabled and hidden.
        b->setEnabled(QByteArray(name).endsWith("Disabled") ? false : true);
        b->setVisible(!QByteArray(name).endsWith("Disabled"));
        row2->addWidget(b);
    }
    for (const char* name : {"btn_AufnahmeOptionen", "btn_AufnahmeOptionenDisabled"}) {
        auto* b = speedButton(p, name, QStyle::SP_FileDialogDetailedView, QString());
        b->setEnabled(!QByteArray(name).endsWith("Disabled"));
        b->setVisible(!QByteArray(name).endsWith("Disabled"));
        row2->addWidget(b);
    }
    row2->addSpacing(8);
    row2->addWidget(speedButton(p, "btn_Position_merken", QStyle::SP_DialogSaveButton,
                                QStringLiteral("Position merken (store position)")));
    row2->addWidget(speedButton(p, "btn_fromPosition", QStyle::SP_MediaSeekForward,
                                QStringLiteral("play from stored Position")));
    row2->addStretch(0); // takes what the slider leaves
    row2->addWidget(label(p, "lbl_Lautstärke", QStringLiteral("Lautst\u00E4rke")));
    slVolumeOut = named(new QSlider(Qt::Horizontal, p), "slVolumeOut");
    // Volume runs 0..100; the playback code passes this maximum to setVolume and the click handler
    // resets it to 100.
    slVolumeOut->setRange(0, 100);
    // The slider gives up width before any button or caption has to.
    slVolumeOut->setMinimumWidth(60);
    slVolumeOut->setMaximumWidth(120);
    // Stretch 1 lets the slider take spare width, but only between its 60 and 120 pixel limits.
    row2->addWidget(slVolumeOut, 1);
    L_Kanal = named(new QProgressBar(p), "L_Kanal");
    R_kanal = named(new QProgressBar(p), "R_kanal");
    for (QProgressBar* g : {L_Kanal, R_kanal}) {
        g->setOrientation(Qt::Vertical);
        // The gauges run 0..32768 and start hidden; the level handler writes to them only while
        // L_Kanal is visible.
        g->setRange(0, 32768);
        g->setTextVisible(false);
        g->setFixedSize(8, 60);
        g->hide();
        row2->addWidget(g);
    }
    // The tag panel's small cover sits with the controls.
    row2->addWidget(tagPanel_->smallCover());
    grid->addLayout(row2, 1);

    // A plain widget with no content of its own; the main window's event filter paints the
    // scrolling text onto it.
    PB_Textanzeige = named(new QWidget(p), "PB_Textanzeige");
    PB_Textanzeige->setFixedHeight(18);
    grid->addWidget(PB_Textanzeige);
}

// Mute button, equalizer caption with a hand cursor, two check boxes, then a stretch that pushes
// the exit button to the right edge.
void TForm1::buildBottomBar(QWidget* p) {
    auto* h = new QHBoxLayout(p);
    h->setContentsMargins(6, 2, 6, 2);
    auto* mute = named(new QToolButton(p), "btn_speakerOnOff");
    mute->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    mute->setAutoRaise(true);
    h->addWidget(mute);
    auto* eq = label(p, "lbl_callEqualizer", QStringLiteral("Equalizer"));
    eq->setCursor(Qt::PointingHandCursor);
    h->addWidget(eq);
    cb_Spectrum = named(new QCheckBox(QStringLiteral("Spectrum"), p), "cb_Spectrum");
    // The spectrum box starts switched on.
    cb_Spectrum->setChecked(true);
    h->addWidget(cb_Spectrum);
    cb_Vordergrund =
        named(new QCheckBox(QStringLiteral("immer im Vordergrund"), p), "cb_Vordergrund");
    h->addWidget(cb_Vordergrund);
    h->addStretch(1);
    btn_close = named(new QPushButton(QStringLiteral("beenden"), p), "btn_close");
    h->addWidget(btn_close);
}

// Five status panels named StatusPanel0 to StatusPanel4; panels 0 to 3 get a minimum width, while
// the last gets none and a stretch of 1, so it takes all remaining width.
void TForm1::buildStatusBar() {
    auto* bar = named(new QStatusBar(this), "StatusBar");
    setStatusBar(bar);
    const int widths[5] = {70, 70, 120, 60, 0};
    for (int i = 0; i < 5; ++i) {
        statusPanels_[i] = new QLabel(bar);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (widths[i] > 0)
            statusPanels_[i]->setMinimumWidth(widths[i]);
        bar->addWidget(statusPanels_[i], i == 4 ? 1 : 0);
    }
    // Panel 4 holds the playlist name; it starts with the language-1 text for no playlist because
    // no language has been applied yet, and StatusBarClick later compares its text against that
    // state.
    statusPanels_[4]->setText(textFor(1, Tx::NoPlaylist));
}
