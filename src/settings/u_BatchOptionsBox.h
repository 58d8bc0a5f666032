// The group of the settings dialog's general tab for the batch commands: how many titles run
// at once, the normalisation mode and the loudness target (enabled only for the loudness
// mode). Each value is stored the moment it changes, like the dialog's switches.
#pragma once

#include <QGroupBox>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

class BatchOptionsBox : public QGroupBox {
    Q_OBJECT
public:
    // complain shows a message when the settings file refused a value.
    BatchOptionsBox(QWidget* parent, std::function<void(const QString&)> complain);

    // Shows the stored values without storing anything.
    void load();
    void applyTexts();

private:
    void jobsChanged(int jobs);
    void modeChanged(int index);
    void targetChanged(double lufs);
    void refused(const QString& error);
    void enableTarget();

    std::function<void(const QString&)> complain_;
    QLabel* jobsLabel_ = nullptr;
    QSpinBox* jobs_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QDoubleSpinBox* target_ = nullptr;
};
