/*
 * Opens the toolkit's own folder dialog rather than the desktop's, starting in the given
 * directory, the root or the home folder, and returns the confirmed folder with redundant
 * separators removed. A PlaceOnShow filter is installed on the dialog. At the dialog's Show event
 * it moves the dialog to the point settings::dialogTopLeft computes from the mode, the owner
 * window's frame, that window's monitor and the dialog's size. The short overload uses
 * monitor-centre placement.
 */
#include "settings/u_SelectDirectoryEx.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

using settings::TDialogPositionMode;

namespace {

// Moves the dialog the moment it is shown, when its size is known.
class PlaceOnShow : public QObject {
public:
    PlaceOnShow(QWidget* dialog, QWidget* owner, TDialogPositionMode mode, QPoint fixed)
        : QObject(dialog), dialog_(dialog), owner_(owner), mode_(mode), fixed_(fixed) {}

protected:
    // The filter returns the base result, so the Show event still reaches the dialog after it has
    // been moved.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == dialog_ && e->type() == QEvent::Show)
            place();
        return QObject::eventFilter(o, e);
    }

private:
    void place() {
        // Without an owner, the primary screen is used and the owner rectangle is empty. A null
        // screen leaves the monitor rectangle empty too.
        const QWidget* top = owner_ ? owner_->window() : nullptr;
        QScreen* screen = top ? top->screen() : QGuiApplication::primaryScreen();
        const QRect monitor = screen ? screen->availableGeometry() : QRect();
        const QRect owner = top ? top->frameGeometry() : QRect();
        dialog_->move(settings::dialogTopLeft(mode_, owner, monitor, dialog_->size(), fixed_));
    }

    QWidget* dialog_;
    QWidget* owner_;
    TDialogPositionMode mode_;
    QPoint fixed_;
};

} // namespace

bool SelectDirectoryEx(QWidget* owner, const QString& caption, const QString& root,
                       QString& directory, int options) {
    return SelectDirectoryEx(owner, caption, root, directory, options,
                             TDialogPositionMode::dpmMonitorCenter);
}

bool SelectDirectoryEx(QWidget* owner, const QString& caption, const QString& root,
                       QString& directory, int options, TDialogPositionMode mode, int fixedLeft,
                       int fixedTop) {
    QFileDialog dialog(owner, caption);
    dialog.setObjectName(QStringLiteral("SelectDirectoryEx"));
    dialog.setFileMode(QFileDialog::Directory);
    // The desktop's own dialog runs in another process and cannot be placed.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Without sdNewFolderButton the dialog's model is read-only, so no folder can be created in
    // it.
    dialog.setOption(QFileDialog::ReadOnly, !(options & settings::sdNewFolderButton));
    QString start = directory;
    // Example: an empty directory and a root that is no folder start the dialog in the home
    // folder.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QFileInfo(root).isDir() ? root : QDir::homePath();
    dialog.setDirectory(start);
    if (QFileInfo(root).isDir()) {
        QList<QUrl> side = dialog.sidebarUrls();
        side.prepend(QUrl::fromLocalFile(root));
        dialog.setSidebarUrls(side);
    }
    // The filter is parented to the dialog, so it is destroyed with the dialog when this function
    // returns.
    dialog.installEventFilter(new PlaceOnShow(&dialog, owner, mode, QPoint(fixedLeft, fixedTop)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // cleanPath drops a trailing separator and "." parts, so "/a/b/" becomes "/a/b".
    directory = QDir::cleanPath(dialog.selectedFiles().first());
    return true;
}
