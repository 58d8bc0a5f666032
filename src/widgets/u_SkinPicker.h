// The style choice: the list of styles, a hint and the preview. A click, a double click or
// Enter on an entry applies that style to every window at once and stores the choice.
// A panel of its own so that the skin dialog and the settings dialog can both hold it.
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class SkinPreview;

class SkinPicker : public QWidget {
    Q_OBJECT
public:
    explicit SkinPicker(QWidget* parent = nullptr);

    // Lists the styles again and selects the stored position.
    void reload();
    void applyTexts();
    // Stores the selected entry's name as the choice (the dialog does so when it closes).
    void storeSelection();

    QListWidget* list() const { return list_; }
    SkinPreview* preview() const { return preview_; }

signals:
    // A style was chosen; message is empty, or says why the default is shown instead.
    void skinChosen(const QString& name, const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(QListWidgetItem* item);

    QLabel* nameLabel_ = nullptr;
    QLabel* hint_ = nullptr;
    QListWidget* list_ = nullptr;
    SkinPreview* preview_ = nullptr;
};
