// The effects window: tempo, pitch and playback rate of the playing title with their labels
// (a click resets), spin fields, reset buttons, and the position scroll bar. Created on first
// use and kept; the logic is EffectsControl's.
#pragma once

#include "sound/Effects.h"

#include <QDialog>

class QLabel;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTimer;

class Tfrm_Effekte : public QDialog {
    Q_OBJECT
public:
    // channel: the main playback stream at the time of each call.
    explicit Tfrm_Effekte(std::function<HSTREAM()> channel, QWidget* parent = nullptr);

    EffectsControl& control() { return control_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refresh();

    EffectsControl control_;
    QLabel* lbl_Tempo = nullptr;
    QSlider* tb_Tempo = nullptr;
    QSpinBox* sp_tempo = nullptr;
    QLabel* lbl_Samplerate = nullptr;
    QSlider* tb_Samplerate = nullptr;
    QLabel* lbl_Pitch = nullptr;
    QSlider* tb_Pitch = nullptr;
    QSpinBox* sp_pitch = nullptr;
    QScrollBar* hs_Position = nullptr;
    QLabel* lbl_Position = nullptr;
    QTimer* positionTimer_ = nullptr;
    bool updating_ = false;
};
