#include "app/u_FileDrop.h"

#include "playlist/PlaylistEditor.h"
#include "playlist/u_PlaylistView.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace {

// Catches file drags before a text field would paste their addresses as text.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QObject* parent, TPlaylistView* list) : QObject(parent), list_(list) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            // Rows dragged out of the list are not files from outside.
            if (d->source() || !PlaylistEditor::mimeHasFiles(d->mimeData()))
                return QObject::eventFilter(o, e);
            d->setDropAction(Qt::CopyAction);
            d->accept();
            if (e->type() == QEvent::Drop)
                list_->addDroppedFiles(PlaylistEditor::pathsFromMime(d->mimeData()));
            return true;
        }
        default:
            return QObject::eventFilter(o, e);
        }
    }

private:
    TPlaylistView* list_;
};

} // namespace

void acceptFileDropsEverywhere(QWidget* window, TPlaylistView* list) {
    auto* filter = new FileDropFilter(window, list);
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    // Text fields accept drops themselves, so the window never sees those that land on them.
    for (QLineEdit* field : window->findChildren<QLineEdit*>())
        field->installEventFilter(filter);
}
