// The about window (picture, version, link to the program's page) and the credits window
// (every library and tool the program uses, with its licence).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);

    QLabel* versionLabel() const { return lbl_version; }
    QLabel* linkLabel() const { return lbl_link; }

private:
    QLabel* img_logo = nullptr;
    QLabel* lbl_version = nullptr;
    QLabel* lbl_link = nullptr;
    QPushButton* btn_close = nullptr;
};

class TfrmCopyrights : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCopyrights(QWidget* parent = nullptr);

    QTextBrowser* view() const { return RichEdit1; }

protected:
    // The list is read again at each showing, in the current language.
    void showEvent(QShowEvent* e) override;

private:
    QTextBrowser* RichEdit1 = nullptr;
    QPushButton* btn_OK = nullptr;
};
