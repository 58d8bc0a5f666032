/*
 * Builds the equalizer dialog around an EqualizerEditor. Every slider, spin, preset and on/off
 * change goes to editor_. refresh then copies all positions, values, the preset index and the
 * enabled state back, with updating_ blocking the signals this causes. Showing the dialog reloads
 * the editor from the settings. Saving runs from the save label or the OK button, and a one-second
 * timer hides the saved notice once more than two seconds have passed since then.
 */
#include "sound/u_Equalizer.h"

#include "base/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both tables are indexed by band but used apart: kBandNames only forms the object names TrackBar…
// and Edit…, while kBandLabels gives the captions shown above the sliders.
const char* const kBandNames[kEqBands] = {"60",   "160",  "300", "1000", "2000", "3000",
                                          "4000", "8000", "10k", "12k",  "14k"};
const char* const kBandLabels[kEqBands] = {"60", "170", "310", "600", "800", "1k",
                                           "2k", "3k",  "6k",  "13k", "16k"};

} // namespace

TfrmEqualizer::TfrmEqualizer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEqualizer"));
    setWindowTitle(tx(Tx::EqualizerCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(560, 415);

    auto* grid = new QGridLayout;
    for (int k = 0; k < kEqBands; ++k) {
        auto* label = new QLabel(QString::fromLatin1(kBandLabels[k]), this);
        label->setAlignment(Qt::AlignCenter);
        auto* s = new QSlider(Qt::Vertical, this);
        s->setObjectName(QStringLiteral("TrackBar") + QLatin1String(kBandNames[k]));
        s->setRange(0, 20);
        // Position 0 is the top, +10 dB.
        s->setInvertedAppearance(true);
        // Inverting the controls as well makes keys and wheel move the handle in the direction the
        // slider appears to run.
        s->setInvertedControls(true);
        s->setTickPosition(QSlider::TicksBothSides);
        s->setTickInterval(5);
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QStringLiteral("Edit") + QLatin1String(kBandNames[k]));
        spin->setRange(-10, 10);
        grid->addWidget(label, 0, k, Qt::AlignHCenter);
        grid->addWidget(s, 1, k, Qt::AlignHCenter);
        grid->addWidget(spin, 2, k, Qt::AlignHCenter);
        sliders_[size_t(k)] = s;
        spins_[size_t(k)] = spin;
        // k is captured by value, so each lambda serves its own band.
        connect(s, &QSlider::valueChanged, this, [this, k](int position) {
            if (updating_)
                return;
            editor_.sliderChanged(k, position);
            refresh();
        });
        connect(spin, &QSpinBox::valueChanged, this, [this, k](int value) {
            if (updating_)
                return;
            editor_.spinChanged(k, value);
            refresh();
        });
    }

    cb_aktiv = new QCheckBox(tx(Tx::EqualizerActive), this);
    cb_aktiv->setObjectName(QStringLiteral("cb_aktiv"));
    cbx_presets = new QComboBox(this);
    cbx_presets->setObjectName(QStringLiteral("cbx_presets"));
    // The items' order gives the index that presetChanged receives.
    for (Tx t : {Tx::PresetNormal, Tx::PresetBass, Tx::PresetDance, Tx::PresetClassic,
                 Tx::PresetRock, Tx::PresetOwn})
        cbx_presets->addItem(tx(t));
    lbl_save = new QLabel(tx(Tx::SaveEqualizerSettings), this);
    lbl_save->setObjectName(QStringLiteral("lbl_save"));
    lbl_save->setCursor(Qt::PointingHandCursor);
    lbl_save->installEventFilter(this);
    lbl_saved = new QLabel(tx(Tx::EqualizerSaved), this);
    lbl_saved->setObjectName(QStringLiteral("lbl_saved"));
    lbl_saved->hide();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btn_ok"));

    // clicked is not emitted by setChecked, so refresh setting the box does not come back here.
    connect(cb_aktiv, &QCheckBox::clicked, this, [this](bool on) {
        editor_.activeClicked(on);
        refresh();
        emit activeChanged(on);
    });
    // Only the user's choice counts; showing the stored index must not apply a preset.
    connect(cbx_presets, &QComboBox::activated, this, [this](int index) {
        editor_.presetChanged(index);
        refresh();
    });
    // OK saves first, then closes the dialog.
    connect(ok, &QPushButton::clicked, this, [this] {
        saveClick();
        close();
    });

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // sinceSave_ is valid only after a save. With a tick each second, the notice goes on the
        // first tick more than 2 s after saving, so between 2 and 3 s.
        if (lbl_saved->isVisible() && sinceSave_.isValid() && sinceSave_.elapsed() > 2000) {
            editor_.hideSavedNotice();
            lbl_saved->hide();
        }
    });
    Timer1->start();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cb_aktiv);
    bottom->addWidget(cbx_presets);
    bottom->addStretch(1);
    bottom->addWidget(lbl_saved);
    bottom->addWidget(lbl_save);
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);
}

void TfrmEqualizer::showEvent(QShowEvent* e) {
    editor_.show();
    refresh();
    QDialog::showEvent(e);
}

bool TfrmEqualizer::eventFilter(QObject* o, QEvent* e) {
    // The label is enabled only while the equalizer is on, so a click on it while off saves
    // nothing.
    if (o == lbl_save && e->type() == QEvent::MouseButtonRelease && lbl_save->isEnabled())
        saveClick();
    return QDialog::eventFilter(o, e);
}

void TfrmEqualizer::saveClick() {
    editor_.save();
    sinceSave_.start();
    // save has set the notice flag, so refresh shows lbl_saved, and repaint draws it at once.
    refresh();
    lbl_saved->repaint();
}

void TfrmEqualizer::refresh() {
    updating_ = true;
    const bool on = editor_.active();
    for (int k = 0; k < kEqBands; ++k) {
        // Because updating_ is set, these setValue calls do not reach editor_.
        sliders_[size_t(k)]->setValue(editor_.sliderPosition(k));
        spins_[size_t(k)]->setValue(editor_.spinValue(k));
        // While the equalizer is off, everything except the on/off box is disabled.
        sliders_[size_t(k)]->setEnabled(on);
        spins_[size_t(k)]->setEnabled(on);
    }
    // setCurrentIndex does not emit activated, so showing the index applies no preset.
    cbx_presets->setCurrentIndex(editor_.presetIndex());
    cbx_presets->setEnabled(on);
    lbl_save->setEnabled(on);
    cb_aktiv->setChecked(on);
    lbl_saved->setVisible(editor_.savedNoticeVisible());
    updating_ = false;
}
