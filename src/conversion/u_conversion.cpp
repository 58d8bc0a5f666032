/*
 * Connects a FileConverter's callbacks to the program's windows: yes/no message boxes, one
 * progress box per title, a wait cursor while it runs and an error box. It also shows ffmpeg's
 * version text.
 */
#include "conversion/u_conversion.h"

#include "conversion/ExternalTools.h"
#include "conversion/FileConverter.h"
#include "widgets/u_MyMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// Only the Yes button gives true; No is passed as the default button.
bool askYesNo(const QString& question) {
    return MyShowMessage(question, 0, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

void attachConversionWindows(FileConverter& converter, QWidget* owner,
                             std::function<void(const QString& file)> switchToFile) {
    auto& ui = converter.ui;
    ui.confirm = askYesNo;
    ui.askSwitch = askYesNo;
    // When no handler is given, the folder holding the file is opened.
    ui.switchToFile = switchToFile ? std::move(switchToFile) : [](const QString& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).path()));
    };
    ui.inform = [](const QString& text) { f_Error(text, QMessageBox::Ok); };

    // One box per title, created when it is shown and freed when it closes.
    auto box = std::make_shared<QPointer<TfrmMyMessageBox>>();
    // A QPointer turns null if the owner is destroyed, so the box is then created with no parent
    // and is not centred.
    QPointer<QWidget> ownerPtr(owner);
    ui.showProgress = [box, ownerPtr](const QString& from, const QString& to) {
        // Any earlier box is deleted first; deleting a null pointer does nothing.
        delete box->data();
        *box = new TfrmMyMessageBox(ownerPtr);
        (*box)->setObjectName(QStringLiteral("frmConvertProgress"));
        (*box)->showConversion(from, to);
        if (ownerPtr && ownerPtr->isVisible()) {
            const QRect r = ownerPtr->frameGeometry();
            (*box)->move(r.center() - QPoint((*box)->width() / 2, (*box)->height() / 2));
        }
    };
    // After the delete the QPointer reads null, so a second close does nothing.
    ui.closeProgress = [box] {
        if (*box) {
            (*box)->close();
            delete box->data();
        }
    };

    // Records whether the override cursor is pushed, so repeated calls with the same state do not
    // stack or over-restore it.
    auto cursorSet = std::make_shared<bool>(false);
    // previous is captured now, so a runningChanged set before this call still runs after the
    // cursor changes.
    ui.runningChanged = [previous = ui.runningChanged, cursorSet](bool running) {
        if (running && !*cursorSet)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!running && *cursorSet)
            QApplication::restoreOverrideCursor();
        *cursorSet = running;
        if (previous)
            previous(running);
    };
}

void showFfmpegVersion() {
    const FfmpegVersion v = ffmpegVersion();
    MyShowMessage(v.text, 0, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
}
