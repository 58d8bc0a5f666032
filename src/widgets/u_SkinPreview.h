// The preview of a style: a few sample controls and a list, as the skin choice shows them.
// A panel of its own so that any dialog offering the style choice can hold it.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidget;

class SkinPreview : public QWidget {
    Q_OBJECT
public:
    explicit SkinPreview(QWidget* parent = nullptr);

    // The track bar shows the main window's volume position.
    void setVolume(int volume);
    // Fills the list from the playlist's titles (see skins::previewRows).
    void setPlaylistTitles(const QStringList& titles);
    // Captions in the current language.
    void applyTexts();

    QTreeWidget* list() const { return list_; }

private:
    QLabel* heading_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* button_ = nullptr;
    QComboBox* combo_ = nullptr;
    QCheckBox* ticked_ = nullptr;
    QCheckBox* unticked_ = nullptr;
    QSlider* volume_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QStringList titles_;
};
