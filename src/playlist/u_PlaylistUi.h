// The playlist commands' questions, messages and progress shown with Qt widgets. The main
// window derives from it to answer the program-state questions and show the busy window.
#pragma once

#include "playlist/IPlaylistUi.h"

#include <QPointer>

class QWidget;
class QProgressBar;

class WidgetPlaylistUi : public IPlaylistUi {
public:
    explicit WidgetPlaylistUi(QWidget* window, QProgressBar* progress = nullptr);

    bool ask(const QString& text, const QString& title, bool bigFont) override;
    void message(const QString& text) override;
    void information(const QString& text) override;
    void progressStart(int maximum) override;
    void progressValue(int value) override;
    void progressEnd() override;
    void processEvents() override;
    void setBusyCursor(bool on) override;

private:
    QPointer<QWidget> window_;
    QPointer<QProgressBar> progress_;
};
