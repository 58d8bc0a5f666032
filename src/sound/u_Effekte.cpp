/*
 * Builds the effects dialog and keeps its controls in step with an EffectsControl. Each user
 * change goes to control_, and refresh then reads every value and label back from it. updating_ is
 * set during refresh so the valueChanged signals it causes are ignored. A half-second timer runs
 * only while the dialog is shown and updates the position unless the user holds the scroll bar.
 * Hiding stops the timer and calls control_.close.
 */
#include "sound/u_Effekte.h"

#include "base/Texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dialog is passed as the filter, so its eventFilter handles the label's mouse release as a
// reset.
QLabel* clickLabel(QWidget* parent, const char* name, const QString& hint, QObject* filter) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setToolTip(hint);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(filter);
    return l;
}

QSlider* slider(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(minimum, maximum);
    return s;
}

QSpinBox* spinField(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(minimum, maximum);
    return s;
}

QToolButton* resetButton(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("\u2193"));
    return b;
}

} // namespace

Tfrm_Effekte::Tfrm_Effekte(std::function<HSTREAM()> channel, QWidget* parent)
    : QDialog(parent), control_(std::move(channel)) {
    setObjectName(QStringLiteral("frm_Effekte"));
    setWindowTitle(tx(Tx::EffectsCaption));
    resize(690, 470);

    lbl_Tempo = clickLabel(this, "lbl_Tempo", tx(Tx::EffectsTempoHint), this);
    tb_Tempo = slider(this, "tb_Tempo", kTempoMin, kTempoMax);
    // The spin takes the slider's range, so both accept the same tempo values.
    sp_tempo = spinField(this, "sp_tempo", tb_Tempo->minimum(), tb_Tempo->maximum());
    auto* resetTempo = resetButton(this, "SpeedButton1");
    // The tooltip is filled with 44100 only here; refresh later changes the label's text, not its
    // hint.
    lbl_Samplerate = clickLabel(this, "lbl_Samplerate", tx(Tx::EffectsRateHint).arg(44100), this);
    // refresh replaces this designed range with control_.rateRange().
    const RateRange designed = designedRateRange();
    tb_Samplerate = slider(this, "tb_Samplerate", designed.minimum, designed.maximum);
    tb_Samplerate->setPageStep(designed.pageStep);
    auto* resetRate = resetButton(this, "SpeedButton3");
    lbl_Pitch = clickLabel(this, "lbl_Pitch", tx(Tx::EffectsPitchHint), this);
    tb_Pitch = slider(this, "tb_Pitch", kPitchMin, kPitchMax);
    sp_pitch = spinField(this, "sp_pitch", kPitchMin, kPitchMax);
    auto* resetPitch = resetButton(this, "SpeedButton2");
    hs_Position = new QScrollBar(Qt::Horizontal, this);
    hs_Position->setObjectName(QStringLiteral("hs_Position"));
    // refresh replaces this range with one taken from control_.
    hs_Position->setRange(0, 100);
    lbl_Position = new QLabel(this);
    lbl_Position->setObjectName(QStringLiteral("lbl_Position"));

    // guarded wraps a handler: it is skipped while refresh fills the controls, and otherwise it
    // applies the value and then refreshes. For example, dragging tb_Tempo to 12 calls
    // setTempo(12), then sp_tempo is set to control_'s tempo value.
    auto guarded = [this](auto&& f) {
        return [this, f](int v) {
            if (updating_)
                return;
            f(v);
            refresh();
        };
    };
    connect(tb_Tempo, &QSlider::valueChanged, this,
            guarded([this](int v) { control_.setTempo(v); }));
    connect(sp_tempo, &QSpinBox::valueChanged, this,
            guarded([this](int v) { control_.setTempo(v); }));
    connect(tb_Pitch, &QSlider::valueChanged, this,
            guarded([this](int v) { control_.setPitch(v); }));
    connect(sp_pitch, &QSpinBox::valueChanged, this,
            guarded([this](int v) { control_.setPitch(v); }));
    connect(tb_Samplerate, &QSlider::valueChanged, this,
            guarded([this](int v) { control_.setRate(v); }));
    // Setting the spin to 0 goes through its guarded handler, and it does nothing when the spin is
    // already 0. The rate has no spin, so its reset calls control_ directly.
    connect(resetTempo, &QToolButton::clicked, this, [this] { sp_tempo->setValue(0); });
    connect(resetPitch, &QToolButton::clicked, this, [this] { sp_pitch->setValue(0); });
    connect(resetRate, &QToolButton::clicked, this, [this] {
        control_.resetRateTo44100();
        refresh();
    });
    // Seeking happens only on release, not at each step of a drag.
    connect(hs_Position, &QScrollBar::sliderReleased, this,
            [this] { control_.seek(hs_Position->value()); });

    // The scroll bar follows the playing title while the window is open.
    positionTimer_ = new QTimer(this);
    positionTimer_->setInterval(500);
    connect(positionTimer_, &QTimer::timeout, this, [this] {
        // While the user holds the scroll bar, the tick is skipped so the dragged position is not
        // overwritten.
        if (hs_Position->isSliderDown())
            return;
        control_.updatePosition();
        refresh();
    });

    auto* grid = new QGridLayout;
    int row = 0;
    // The rate row has no spin, so its grid column 1 stays empty.
    for (auto [label, s, spin, reset] : {std::tuple<QLabel*, QSlider*, QSpinBox*, QToolButton*>{
                                             lbl_Tempo, tb_Tempo, sp_tempo, resetTempo},
                                         {lbl_Samplerate, tb_Samplerate, nullptr, resetRate},
                                         {lbl_Pitch, tb_Pitch, sp_pitch, resetPitch}}) {
        grid->addWidget(label, row, 0, 1, 3);
        grid->addWidget(s, row + 1, 0);
        if (spin)
            grid->addWidget(spin, row + 1, 1);
        grid->addWidget(reset, row + 1, 2);
        row += 2;
    }
    grid->addWidget(lbl_Position, row, 0, 1, 3);
    grid->addWidget(hs_Position, row + 1, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);

    // create runs before the first refresh, which reads every control value from control_.
    control_.create();
    refresh();
}

void Tfrm_Effekte::showEvent(QShowEvent* e) {
    // The dialog shows current values at once instead of after the first 500 ms tick.
    control_.updatePosition();
    refresh();
    positionTimer_->start();
    QDialog::showEvent(e);
}

void Tfrm_Effekte::hideEvent(QHideEvent* e) {
    positionTimer_->stop();
    control_.close();
    QDialog::hideEvent(e);
}

bool Tfrm_Effekte::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        // Resets set the slider, whose guarded handler passes the value to control_ as a drag
        // would: tempo and pitch go to 0, the rate to control_.nativeRate(). The event is then
        // passed on.
        if (o == lbl_Tempo)
            tb_Tempo->setValue(0);
        else if (o == lbl_Pitch)
            tb_Pitch->setValue(0);
        else if (o == lbl_Samplerate)
            tb_Samplerate->setValue(control_.nativeRate());
    }
    return QDialog::eventFilter(o, e);
}

void Tfrm_Effekte::refresh() {
    updating_ = true;
    tb_Tempo->setValue(control_.tempoValue());
    sp_tempo->setValue(control_.tempoValue());
    tb_Pitch->setValue(control_.pitchValue());
    sp_pitch->setValue(control_.pitchValue());
    const RateRange& r = control_.rateRange();
    // The range is set before the value, so the value is not clamped to an old range.
    tb_Samplerate->setRange(r.minimum, r.maximum);
    tb_Samplerate->setPageStep(r.pageStep);
    tb_Samplerate->setValue(control_.rateValue());
    if (!hs_Position->isSliderDown()) {
        // A positionMaximum of 0 or less still gives a range of 0..1.
        hs_Position->setRange(0, std::max(1, control_.positionMaximum()));
        hs_Position->setValue(control_.positionValue());
    }
    lbl_Tempo->setText(control_.tempoLabel());
    lbl_Pitch->setText(control_.pitchLabel());
    lbl_Samplerate->setText(control_.rateLabel());
    lbl_Position->setText(control_.positionLabel());
    updating_ = false;
}
