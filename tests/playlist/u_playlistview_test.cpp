// The playlist view offscreen: a folder dropped from a file manager, saved, cleared and
// loaded again gives the same rows; the move dialog's field keeps to the row count.
#include "FakeUi.h"
#include "base/Texts.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "playlist/u_PlaylistView.h"
#include "playlist/u_move.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds one QApplication for every test on first call. argc and argv are static because
// QApplication keeps referring to them for its whole life.
QApplication* app() {
    static int argc = 1;
    static char name[] = "u_playlistview_test";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir runtime;
    // Qt expects XDG_RUNTIME_DIR to name an owner-only (0700) folder. When the variable is unset,
    // a temporary folder with those permissions is used; an existing value is left alone.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    // The static is initialised once, so later calls return the same application, which is never
    // deleted.
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

void touch(const QString& path) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(PlaylistView, DropSaveClearLoadGivesTheSameRows) {
    app();
    testsupport::ScratchHome home;
    const QString folder = home.path() + QStringLiteral("Alben/");
    // Six files in two folders and one subfolder. Only the four audio files should become rows;
    // the jpg and txt should not.
    for (const char* n : {"A/01 Eins.mp3", "A/02 Zwei & Drei.flac", "A/cover.jpg",
                          "B/\u00dcber <alles>.ogg", "B/sub/\u97f3\u697d.opus", "B/readme.txt"})
        touch(folder + QString::fromUtf8(n));

    FakeUi ui;
    PlaylistModel model;
    PlaylistStore store(&model, &ui);
    PlaylistEditor editor(&model, &store, &ui);
    TPlaylistView view(&model, &editor);
    view.resize(640, 300);
    view.show();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(folder)});
    // A file manager's drag enters first; the drop then goes to the widget that accepted it.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter event must be accepted first, as a drag from a file manager would be. Otherwise
    // the widget would not be the drop target.
    QApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(view.model()->rowCount(), 4);
    const QStringList dropped = store.paths();
    // The first column shows the 1-based row number, and new rows start unticked.
    EXPECT_EQ(view.model()->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(view.model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    const QString file = home.path() + QStringLiteral("roundtrip.vsk");
    ASSERT_TRUE(store.saveAs(file));
    editor.clearList();
    EXPECT_EQ(view.model()->rowCount(), 0);
    // After clearing, the status text falls back to the no-playlist text. After loading, it shows
    // the loaded file's path.
    EXPECT_EQ(store.statusText(), QStringLiteral("keine Playliste vorhanden"));
    ASSERT_TRUE(store.loadCommand(file));
    // Equality with the paths taken right after the drop proves save and load keep every path and
    // its order.
    EXPECT_EQ(store.paths(), dropped);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(store.statusText(), file);
    // FakeUi records any message boxes, so an empty list means the round trip raised none.
    EXPECT_TRUE(ui.messages.isEmpty());

    // Ticking through the view's model reaches the rows.
    view.model()->setData(view.model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(model.checkedRows(), QList<int>{1});
}

TEST(PlaylistView, KeysReachTheWindowAsRequests) {
    app();
    FakeUi ui;
    PlaylistModel model;
    PlaylistStore store(&model, &ui);
    PlaylistEditor editor(&model, &store, &ui);
    TPlaylistView view(&model, &editor);
    for (int i = 0; i < 3; ++i)
        model.append(rowForPath(QStringLiteral("/m/%1.mp3").arg(i), QString::number(i + 1)));
    // Selecting row 1 in the model moves the view's current index, which Return then reports as
    // the row to play.
    model.setSelected(1);
    EXPECT_EQ(view.currentIndex().row(), 1);
    QStringList seen;
    QObject::connect(&view, &TPlaylistView::playRequested,
                     [&](int r) { seen << QStringLiteral("play %1").arg(r); });
    QObject::connect(&view, &TPlaylistView::removeRequested, [&] { seen << "remove"; });
    QObject::connect(&view, &TPlaylistView::renameRequested, [&] { seen << "rename"; });
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Delete), int(Qt::Key_F2)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
    }
    EXPECT_EQ(seen, (QStringList{"play 1", "remove", "rename"}));
    // Space highlights the selected row without ticking it.
    view.clearSelection();
    // Space is sent with its text. The view's selection is cleared first, and row 1 is still
    // highlighted, so the highlight does not depend on the view's selection.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&view, &space);
    EXPECT_EQ(model.highlightedRows(), QList<int>{1});
    EXPECT_FALSE(model.anyChecked());
}

TEST(MoveDialog, FieldKeepsToRowCount) {
    app();
    // Language is a global, so it is set to 1 again at the end. The EXPECTs in between do not stop
    // the test, so that reset always runs.
    Language = 2;
    TfrmMove dlg(5);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("verschieben"));
    EXPECT_EQ(dlg.value(), QStringLiteral("1"));
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"4", "4"}, {"12", "5"}, {"0", ""}, {"ab", ""}};
    for (const auto& c : cases) {
        dlg.field()->setText(QString::fromLatin1(c.typed));
        // setText does not emit textEdited, which Qt sends only for user edits, so the signal is
        // raised by hand to run the dialog's check.
        emit dlg.field()->textEdited(dlg.field()->text());
        EXPECT_EQ(dlg.value(), QString::fromLatin1(c.kept)) << c.typed;
    }
    Language = 1;
}
