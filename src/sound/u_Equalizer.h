// The equalizer window: eleven vertical sliders with spin fields under their frequencies, the
// preset box, the on/off box, the save label and its notice. It only edits and saves; the
// logic is EqualizerEditor's.
#pragma once

#include "sound/EqualizerEditor.h"

#include <QDialog>
#include <QElapsedTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;

class TfrmEqualizer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEqualizer(QWidget* parent = nullptr);

    QSlider* slider(int band) const { return sliders_[size_t(band)]; }
    QSpinBox* spinField(int band) const { return spins_[size_t(band)]; }

signals:
    // "equalizer_isaktiv" changed here; the main window colours its label.
    void activeChanged(bool on);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refresh();
    void saveClick();

    EqualizerEditor editor_;
    std::array<QSlider*, kEqBands> sliders_{};
    std::array<QSpinBox*, kEqBands> spins_{};
    QCheckBox* cb_aktiv = nullptr;
    QComboBox* cbx_presets = nullptr;
    QLabel* lbl_save = nullptr;
    QLabel* lbl_saved = nullptr;
    QTimer* Timer1 = nullptr;
    QElapsedTimer sinceSave_;
    bool updating_ = false;
};
