// The move dialog: asks for the row number the ticked rows move to.
#pragma once

#include <QDialog>

class QLineEdit;

class TfrmMove : public QDialog {
    Q_OBJECT
public:
    TfrmMove(int rowCount, QWidget* parent = nullptr);
    QString value() const;
    QLineEdit* field() const { return ed_moveTo; }

    // Shows a new dialog centred over parent; true on OK with the field's text in *value.
    static bool ask(QWidget* parent, int rowCount, QString* value);

private:
    void ed_moveToChange(const QString& text);

    int rowCount_;
    QLineEdit* ed_moveTo;
};
