/*
 * Answers the playlist commands with modal message boxes on the window and an optional progress
 * bar. Both are held through QPointer, so progress calls do nothing once the bar is gone or when
 * none was given.
 */
#include "playlist/u_PlaylistUi.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>

WidgetPlaylistUi::WidgetPlaylistUi(QWidget* window, QProgressBar* progress)
    : window_(window), progress_(progress) {}

bool WidgetPlaylistUi::ask(const QString& text, const QString& title, bool bigFont) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    window_);
    if (bigFont) {
        QFont f = box.font();
        f.setPointSize(12);
        box.setFont(f);
    }
    // exec runs its own event loop; only Yes gives true, so No or closing the box answers false.
    return box.exec() == QMessageBox::Yes;
}

void WidgetPlaylistUi::message(const QString& text) {
    QMessageBox::warning(window_, QString(), text);
}

void WidgetPlaylistUi::information(const QString& text) {
    QMessageBox::information(window_, QString(), text);
}

void WidgetPlaylistUi::progressStart(int maximum) {
    if (!progress_)
        return;
    progress_->setRange(0, maximum);
    progress_->setValue(0);
    progress_->show();
}

void WidgetPlaylistUi::progressValue(int value) {
    if (progress_)
        progress_->setValue(std::min(value, progress_->maximum()));
}

void WidgetPlaylistUi::progressEnd() {
    if (progress_)
        progress_->hide();
}

void WidgetPlaylistUi::processEvents() {
    QCoreApplication::processEvents();
}

// Override cursors stack, so every call with true needs one with false or the wait cursor stays.
void WidgetPlaylistUi::setBusyCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
