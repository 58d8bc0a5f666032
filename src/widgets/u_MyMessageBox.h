// The three message routines: a scaled modal message, an information box returning the
// button pressed, and the non-modal notice window that also serves batch commands.
#pragma once

#include <QMessageBox>
#include <QWidget>

class QLabel;

QMessageBox::StandardButton MyShowMessage(const QString& text, int size, QMessageBox::Icon type,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton);
QMessageBox::StandardButton f_Error(const QString& text, QMessageBox::StandardButtons buttons);

class TfrmMyMessageBox : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMyMessageBox(QWidget* parent = nullptr);
    // One centred bold line.
    void showNotice(const QString& text);
    // Progress of a conversion: "konvertiere" source "nach" target.
    void showConversion(const QString& source, const QString& target);

private:
    QLabel* line_ = nullptr;
    QLabel* caption1_ = nullptr;
    QLabel* caption2_ = nullptr;
};

// Frees any previous notice and shows a new one; returns it.
TfrmMyMessageBox* showMyMessageBox(const QString& text);
// The current notice window, or nullptr.
TfrmMyMessageBox* currentMessageBox();
void closeMyMessageBox();
