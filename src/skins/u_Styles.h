// The skin dialog: the style list with its preview and an OK button, above all windows.
#pragma once

#include <QDialog>

class SkinPicker;

class Tfrm_Styles : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Styles(QWidget* parent = nullptr);

    SkinPicker* picker() const { return picker_; }

    // The choice is stored again from the selected entry however the dialog closes.
    void done(int result) override;

private:
    SkinPicker* picker_ = nullptr;
};
