// The editing commands of the playlist, run on real folders without a display.
#include "FakeUi.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playlist/PlaylistEditor.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Creates missing parent folders and writes one byte. A failed ASSERT here returns only from this
// helper, not from the test.
void touch(const QString& path) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Model, store and editor share one FakeUi, so questions, messages and stops from every command
// land in the same lists. SetUp points PlaylistPfad into the scratch home and selects the German
// texts.
struct EditorTest : ::testing::Test {
    testsupport::ScratchHome home;
    FakeUi ui;
    PlaylistModel model;
    PlaylistStore store{&model, &ui};
    PlaylistEditor editor{&model, &store, &ui};
    QString dir = home.path();

    void SetUp() override {
        Language = 1;
        PlaylistPfad = dir + QStringLiteral("playlists/");
        QDir().mkpath(PlaylistPfad);
    }
    // Adds rows r/1.mp3 to r/n.mp3 with captions "1" to "n". The files themselves are not created.
    void addRows(int n) {
        for (int i = 0; i < n; ++i)
            model.append(
                rowForPath(dir + QStringLiteral("r/%1.mp3").arg(i + 1), QString::number(i + 1)));
    }
    QStringList names() const {
        QStringList out;
        for (const PlaylistRow& r : model.rows())
            out << r.name;
        return out;
    }
    QStringList captions() const {
        QStringList out;
        for (const PlaylistRow& r : model.rows())
            out << r.caption;
        return out;
    }
};

} // namespace

TEST_F(EditorTest, DropSkipsSamePathButNotOtherLetterCase) {
    const QString a = dir + QStringLiteral("m/Song.mp3");
    touch(a);
    touch(dir + QStringLiteral("m/song.mp3"));
    touch(dir + QStringLiteral("m/notes.txt"));
    // Only the exact same path counts as a duplicate. song.mp3 in another letter case is added,
    // and notes.txt is not an audio file.
    editor.dropFiles({a});
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(editor.dropFiles({a}), 0); // nothing added: start - 1
    EXPECT_EQ(model.count(), 1);
    editor.dropFiles({dir + QStringLiteral("m/song.mp3"), dir + QStringLiteral("m/notes.txt")});
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Song.mp3"), QStringLiteral("song.mp3")}));
    // The lookup ignores the blanks and double quotes around the path and finds row 0.
    EXPECT_EQ(model.f_inListBox(QStringLiteral(" \"") + a + QStringLiteral("\" ")), 0);
}

TEST_F(EditorTest, DroppedFolderIsScannedRecursivelyAndNumberedFromOne) {
    addRows(10);
    const QString f = dir + QStringLiteral("drop/");
    touch(f + QStringLiteral("a.mp3"));
    touch(f + QStringLiteral("B.FLAC"));
    touch(f + QStringLiteral("cover.jpg"));
    touch(f + QStringLiteral("sub/deeper/c.ogg"));
    touch(f + QStringLiteral("sub/x.m4p")); // the table's "m4p" carries no dot
    QDir().mkpath(f + QStringLiteral("empty"));
    // The return value 10 is the index of the first added row. Only the audio files are taken:
    // mp3, FLAC in any letter case, ogg and m4p. The jpg and the empty folder add nothing. The
    // folder's own captions start again at 1.
    EXPECT_EQ(editor.dropFiles({f}), 10);
    ASSERT_EQ(model.count(), 13);
    EXPECT_EQ(captions().mid(10), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(model.row(12).path(), f + QStringLiteral("sub/deeper/c.ogg"));
    // Files of a folder come before its subfolders.
    EXPECT_EQ(model.row(10).folder, f);
    EXPECT_EQ(model.row(11).folder, f);
    EXPECT_GE(ui.progressMax, 1);
    // A second drop of the same folder adds nothing.
    editor.dropFiles({f});
    EXPECT_EQ(model.count(), 13);
}

TEST_F(EditorTest, ListChangedWhileADropLetsEventsRunKeepsTheIndexRight) {
    const QString a = dir + QStringLiteral("a.mp3"), b = dir + QStringLiteral("b.mp3"),
                  x = dir + QStringLiteral("x.mp3");
    int calls = 0;
    // On the second event pass the list is replaced by x alone. The dropped rows must then land
    // after x, and the path index must point at their new positions.
    ui.onEvents = [&] {
        if (++calls == 2) { // before the second dropped item
            model.clear();
            model.append(rowForPath(x, QStringLiteral("1")));
        }
    };
    editor.dropFiles({a, b});
    EXPECT_EQ(store.paths(), (QStringList{x, a, b}));
    EXPECT_EQ(model.f_inListBox(a), 1);
    EXPECT_EQ(model.f_inListBox(b), 2);
    editor.dropFiles({a});
    EXPECT_EQ(model.count(), 3);
}

// A folder dropped on an empty list skips the duplicate test for its own rows; the paths it
// added must still be refused afterwards, within the same drop and in later ones.
TEST_F(EditorTest, FolderDroppedOnAnEmptyListStillRefusesItsPaths) {
    const QString t = dir + QStringLiteral("t/");
    for (const char* f : {"1.mp3", "2.mp3", "sub/3.mp3"})
        touch(t + QLatin1String(f));
    // The folder, its subfolder and one of its files are dropped together. The later items must be
    // refused because the folder's own rows already hold their paths.
    editor.dropFiles({t, t + QStringLiteral("sub"), t + QStringLiteral("1.mp3")});
    EXPECT_EQ(store.paths(), (QStringList{t + "1.mp3", t + "2.mp3", t + "sub/3.mp3"}));
    EXPECT_EQ(captions(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(model.f_inListBox(t + QStringLiteral("sub/3.mp3")), 2);
    editor.dropFiles({t});
    EXPECT_EQ(model.count(), 3);
}

TEST_F(EditorTest, ListClearedWhileScannedRowsWaitKeepsTheIndexRight) {
    const QString a = dir + QStringLiteral("a/"), b = dir + QStringLiteral("b/");
    touch(a + QStringLiteral("1.mp3"));
    touch(a + QStringLiteral("2.mp3"));
    touch(b + QStringLiteral("1.mp3"));
    int calls = 0;
    // The list is cleared after a's two files are scanned but before b is scanned. All three rows
    // must still be added, and b's file must be found at index 2.
    ui.onEvents = [&] {
        if (++calls == 2) // a's rows are waiting, b is next
            model.clear();
    };
    editor.dropFiles({a, b});
    ui.onEvents = {};
    EXPECT_EQ(store.paths(), (QStringList{a + "1.mp3", a + "2.mp3", b + "1.mp3"}));
    EXPECT_EQ(model.f_inListBox(b + QStringLiteral("1.mp3")), 2);
    editor.dropFiles({b, a});
    EXPECT_EQ(model.count(), 3);
}

TEST_F(EditorTest, DropRefusedForCdTitleAndIgnoredDuringConversion) {
    touch(dir + QStringLiteral("a.mp3"));
    ui.cdTitle = true;
    // A CD title refuses the drop with a message. During a conversion the drop also returns -1,
    // but silently.
    EXPECT_EQ(editor.dropFiles({dir + QStringLiteral("a.mp3")}), -1);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Kann Titel bei Audio-CD nicht einfügen")});
    ui.cdTitle = false;
    ui.converting = true;
    EXPECT_EQ(editor.dropFiles({dir + QStringLiteral("a.mp3")}), -1);
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(EditorTest, PasteNumbersFilesByPositionAndFoldersFromOne) {
    addRows(2);
    touch(dir + QStringLiteral("p/one.mp3"));
    touch(dir + QStringLiteral("p/two.wav"));
    touch(dir + QStringLiteral("q/in folder.opus"));
    QMimeData* mime =
        PlaylistEditor::filesMimeData({dir + QStringLiteral("p/one.mp3"), dir + QStringLiteral("q"),
                                       dir + QStringLiteral("p/two.wav")});
    // The GNOME list alone is understood too.
    QMimeData gnomeOnly;
    // Only the GNOME copied-files entry is set. Reading it must give the same paths as the full
    // mime data.
    gnomeOnly.setData(QStringLiteral("x-special/gnome-copied-files"),
                      mime->data(QStringLiteral("x-special/gnome-copied-files")));
    const QStringList paths = PlaylistEditor::pathsFromMime(&gnomeOnly);
    EXPECT_EQ(paths, PlaylistEditor::pathsFromMime(mime));
    delete mime;
    // 2 is the index of the first pasted row, which also becomes the selected row. Pasted files
    // take their row position as caption (3 and 5), while the folder's file is numbered 1.
    EXPECT_EQ(editor.pasteFiles(paths), 2);
    EXPECT_EQ(captions(), (QStringList{"1", "2", "3", "1", "5"}));
    EXPECT_EQ(model.selected(), 2);
}

TEST_F(EditorTest, MoveTickedRowsTwoAndThreeToPositionOne) {
    addRows(5);
    model.setChecked(1, true);
    model.setChecked(2, true);
    // The position is typed counting from 1, and the result is the index of the first moved row.
    // Captions are renumbered 1 to 5 and all ticks are cleared.
    EXPECT_EQ(editor.moveTicked(QStringLiteral("1")), 0);
    EXPECT_EQ(names(), (QStringList{"2.mp3", "3.mp3", "1.mp3", "4.mp3", "5.mp3"}));
    EXPECT_EQ(captions(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_FALSE(model.anyChecked());
}

TEST_F(EditorTest, MoveDownKeepsEveryTickedRowAndItsOrder) {
    addRows(6);
    model.setChecked(0, true);
    model.setChecked(1, true);
    model.setChecked(4, true);
    // Ticked 1, 2 and 5 go to position 3. Without them the rows are 3, 4, 6; inserting at index 2
    // gives 3, 4, 1, 2, 5, 6, and the return value is 2.
    EXPECT_EQ(editor.moveTicked(QStringLiteral("3")), 2);
    EXPECT_EQ(names(), (QStringList{"3.mp3", "4.mp3", "1.mp3", "2.mp3", "5.mp3", "6.mp3"}));
    // Non-numbers count as 1; a blank field does nothing.
    model.setChecked(5, true);
    // Only 6.mp3 is ticked now. A blank field returns -1 and does nothing, while "abc" counts as 1
    // and moves 6.mp3 to the top.
    EXPECT_EQ(editor.moveTicked(QStringLiteral("   ")), -1);
    EXPECT_EQ(editor.moveTicked(QStringLiteral("abc")), 0);
    EXPECT_EQ(names().first(), QStringLiteral("6.mp3"));
}

TEST_F(EditorTest, MoveSavesToCurrentPlaylistOnlyInThePlaylistFolder) {
    addRows(3);
    const QString inFolder = PlaylistPfad + QStringLiteral("cur.vsk");
    const QString elsewhere = dir + QStringLiteral("other.vsk");
    // The move is saved only when the current status path lies inside PlaylistPfad. The file
    // outside it is never written, and the one inside holds the final order.
    for (const QString& file : {elsewhere, inFolder}) {
        store.setStatusPath(file);
        model.setChecked(2, true);
        editor.moveTicked(QStringLiteral("1"));
    }
    EXPECT_FALSE(QFile::exists(elsewhere));
    QFile f(inFolder);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), playlistfile::playlistBytes(store.paths()));
}

TEST_F(EditorTest, MoveDialogNeverAcceptsMoreThanTheRowCount) {
    struct {
        const char* typed;
        int rows;
        const char* shown;
    } cases[] = {{"3", 5, "3"}, {"9", 5, "5"}, {"0", 5, ""},  {"-2", 5, ""},
                 {"x", 5, ""},  {"", 5, ""},   {"5", 5, "5"}, {"6", 5, "5"}};
    // The field clamps to the row count: 9 shows 5. It empties 0, negative numbers, words and
    // blanks.
    for (const auto& c : cases)
        EXPECT_EQ(PlaylistEditor::moveFieldText(QString::fromLatin1(c.typed), c.rows),
                  QString::fromLatin1(c.shown))
            << c.typed;
}

TEST_F(EditorTest, DragMovesHighlightedRowsBeforeTheRowUnderTheMouse) {
    addRows(5);
    // Rows 4 and 5 go before the row at index 1. Then row 1 goes to the end, because -1 means past
    // the last row, and the captions follow the new order.
    editor.dragMove({3, 4}, 1);
    EXPECT_EQ(names(), (QStringList{"1.mp3", "4.mp3", "5.mp3", "2.mp3", "3.mp3"}));
    editor.dragMove({0}, -1);
    EXPECT_EQ(names(), (QStringList{"4.mp3", "5.mp3", "2.mp3", "3.mp3", "1.mp3"}));
    EXPECT_EQ(captions(), (QStringList{"1", "2", "3", "4", "5"}));
}

TEST_F(EditorTest, RemoveTickedRowsSelectsTheFollowingRowAndRenumbers) {
    addRows(5);
    model.setChecked(1, true);
    model.setChecked(3, true);
    ui.answer = false;
    // The answer no cancels with -1. The answer yes removes rows 2 and 4 and returns 2, the index
    // of 5.mp3, the row after the last removed one.
    EXPECT_EQ(editor.removeTickedRows(), -1);
    EXPECT_EQ(model.count(), 5);
    ui.answer = true;
    EXPECT_EQ(editor.removeTickedRows(), 2);
    EXPECT_EQ(names(), (QStringList{"1.mp3", "3.mp3", "5.mp3"}));
    EXPECT_EQ(captions(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(model.row(2).name, QStringLiteral("5.mp3"));
    EXPECT_EQ(ui.questions.last(), QStringLiteral("markierte Zeile(n) entfernen?"));
    // The index follows removals: the first of two equal paths is found after a removal.
    model.append(rowForPath(model.path(0), QStringLiteral("4")));
    model.setChecked(0, true);
    editor.DeleteLine();
    EXPECT_EQ(model.f_inListBox(dir + QStringLiteral("r/1.mp3")), 2);
    EXPECT_EQ(model.f_inListBox(dir + QStringLiteral("r/3.mp3")), 0);
}

TEST_F(EditorTest, RenameOneSongAndItsPlaylistEntry) {
    const QString folder = dir + QStringLiteral("ren/");
    touch(folder + QStringLiteral("01 Song.mp3"));
    touch(folder + QStringLiteral("Taken.mp3"));
    model.append({rowForPath(folder + QStringLiteral("01 Song.mp3"), QStringLiteral("1")),
                  rowForPath(folder + QStringLiteral("Taken.mp3"), QStringLiteral("2"))});
    const QString list = dir + QStringLiteral("cur.vsk");
    ASSERT_TRUE(playlistfile::Listespeichern(list, store.paths()));
    setIniString(SettingsKeys::kSettings, QStringLiteral("current_playlist"), list);
    model.setSelected(0);
    EXPECT_EQ(PlaylistEditor::titleStem(model.row(0).name), QStringLiteral("01 Song"));
    // The new name gets the old extension and renames the file on disk. The current playlist named
    // in the settings is then rewritten with the new path.
    EXPECT_TRUE(editor.renameSelected(QStringLiteral("Song")));
    EXPECT_EQ(ui.questions.last(), QStringLiteral("01 Song.mp3\nin\nSong\nändern?"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Song.mp3")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("01 Song.mp3")));
    EXPECT_EQ(model.row(0).name, QStringLiteral("Song.mp3"));
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), playlistfile::playlistBytes(store.paths()));
    // An existing name is never overwritten and the row keeps its name.
    EXPECT_FALSE(editor.renameRow(0, QStringLiteral("Taken")));
    EXPECT_EQ(model.row(0).name, QStringLiteral("Song.mp3"));
    EXPECT_FALSE(editor.renameRow(0, QStringLiteral("../escape")));
}

TEST_F(EditorTest, RemoveNumberingRenamesTickedFiles) {
    const QString folder = dir + QStringLiteral("num/");
    for (const char* n : {"01 - Intro Song.mp3", "02. Ab.mp3", "2 Long name.ogg"})
        touch(folder + QLatin1String(n));
    for (const char* n : {"01 - Intro Song.mp3", "02. Ab.mp3", "2 Long name.ogg"})
        model.append(rowForPath(folder + QLatin1String(n), QStringLiteral("1")));
    model.setAllChecked(true);
    model.setChecked(2, false);
    // Only the first two rows are ticked. "02. Ab" is left alone, so one file is renamed and
    // playback is stopped once.
    EXPECT_EQ(editor.removeNumbering(), 1); // "02. Ab" is too short
    EXPECT_EQ(names(), (QStringList{"Intro Song.mp3", "02. Ab.mp3", "2 Long name.ogg"}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Intro Song.mp3")));
    EXPECT_EQ(ui.stops, 1);
    Language = 2;
    EXPECT_TRUE(PlaylistEditor::numberingQuestion(2).contains(
        QStringLiteral("contain numbers, spaces, \".\", or \"-\",\n")));
}

TEST_F(EditorTest, DeleteFilesRemovesFilesRowsAndRewritesCurrentPlaylist) {
    addRows(3);
    for (const PlaylistRow& r : model.rows())
        touch(r.path());
    const QString list = dir + QStringLiteral("Cur.vsk");
    ASSERT_TRUE(playlistfile::Listespeichern(list, store.paths()));
    // The settings hold the playlist path in lower case with a trailing blank. It must still match
    // Cur.vsk for the list to be rewritten.
    setIniString(SettingsKeys::kSettings, QStringLiteral("current_playlist"),
                 list.toLower() + QStringLiteral(" "));
    store.setStatusPath(list);
    model.setSelected(1);
    ui.playingTrack = 2;
    model.setChecked(1, true);
    const QString gone = model.path(1);
    // The ticked row's file is deleted and its row removed. Playback stops once, and the current
    // playlist is rewritten from the remaining rows.
    EXPECT_EQ(editor.deleteTickedFiles(), 1);
    EXPECT_EQ(ui.stops, 1);
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_EQ(model.count(), 2);
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), playlistfile::playlistBytes(store.paths()));
}

TEST_F(EditorTest, TitleSearchQuestionResultsAndNothingFound) {
    const QString music = dir + QStringLiteral("music/");
    touch(music + QStringLiteral("b/Zebra Love.mp3"));
    touch(music + QStringLiteral("a/love song.FLAC"));
    touch(music + QStringLiteral("a/love.txt"));
    touch(music + QStringLiteral("c/glove.m4p"));
    addRows(2);
    store.setStatusPath(QStringLiteral("/lists/my.vsk"));

    ui.answer = false;
    // A blank search asks first, and the answer no leaves the list untouched.
    EXPECT_EQ(editor.titleSearch(QStringLiteral("  "), music),
              PlaylistEditor::SearchResult::Declined);
    EXPECT_EQ(model.count(), 2);
    EXPECT_TRUE(ui.questions.last().contains("\"" + music + "\". Dies kann lange dauern"));

    ui.answer = true;
    // A search without hits clears the list and leaves DoSearchForTitle false.
    EXPECT_EQ(editor.titleSearch(QStringLiteral("nomatch"), music),
              PlaylistEditor::SearchResult::NothingFound);
    EXPECT_EQ(model.count(), 0);
    EXPECT_FALSE(editor.DoSearchForTitle);

    // The match ignores letter case and finds "LOVE" inside any name, glove included. love.txt is
    // skipped because it is not audio. Results follow the order a/, b/, c/. The status text keeps
    // its playlist path.
    EXPECT_EQ(editor.titleSearch(QStringLiteral("LOVE"), music),
              PlaylistEditor::SearchResult::Found);
    EXPECT_TRUE(editor.DoSearchForTitle);
    EXPECT_EQ(names(), (QStringList{"love song.FLAC", "Zebra Love.mp3", "glove.m4p"}));
    EXPECT_EQ(store.statusText(), QStringLiteral("/lists/my.vsk"));
}

TEST_F(EditorTest, OpenDialogSelectsExistingRowOrAppends) {
    addRows(2);
    bool play = false;
    // A new path is appended and its index 2 returned. Playing is requested only when the second
    // argument asks for it.
    EXPECT_EQ(editor.addChosenFiles({dir + QStringLiteral("new.mp3")}, true, &play), 2);
    EXPECT_TRUE(play);
    // A path already in the list returns its existing index and does not ask to play.
    EXPECT_EQ(editor.addChosenFiles({model.path(0)}, false, &play), 0);
    EXPECT_FALSE(play);
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.row(2).caption, QStringLiteral("3"));
}

TEST_F(EditorTest, CopyFilesPutsRowPathsOnClipboardAndCopiesIntoTemp) {
    addRows(2);
    for (const PlaylistRow& r : model.rows())
        touch(r.path());
    const QString temp = dir + QStringLiteral("tmp/");
    touch(temp + QStringLiteral("old.mp3"));
    // With nothing ticked there is no mime data. Once a row is ticked, the temp folder ends up
    // holding only the copied file, because old.mp3 is gone.
    EXPECT_EQ(editor.copyTickedFiles(temp), nullptr);
    model.setChecked(1, true);
    QMimeData* mime = editor.copyTickedFiles(temp);
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(PlaylistEditor::pathsFromMime(mime), QStringList{model.path(1)});
    EXPECT_TRUE(mime->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\n"));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{QStringLiteral("2.mp3")});
    delete mime;
    model.setSelected(1);
    EXPECT_EQ(editor.titleText(1), QStringLiteral("2"));
    EXPECT_EQ(editor.folderText(1), dir + QStringLiteral("r/"));
}

TEST(PopupMenu, EnablingRules) {
    PopupState s;
    s.listEmpty = false;
    // With a filled list, entry 8 needs a ticked row, and entries 22 and 25 stay off until the
    // flags below are set. A running conversion disables 3 and 8 but not 19, and the default state
    // disables 21.
    EXPECT_TRUE(popupEntryEnabled(3, s));
    EXPECT_FALSE(popupEntryEnabled(8, s)); // needs a ticked row
    EXPECT_TRUE(popupEntryEnabled(11, s));
    EXPECT_FALSE(popupEntryEnabled(22, s));
    EXPECT_FALSE(popupEntryEnabled(25, s));
    s.anyTicked = true;
    s.clipboardHasFiles = true;
    s.doSearchForTitle = true;
    EXPECT_TRUE(popupEntryEnabled(8, s));
    EXPECT_TRUE(popupEntryEnabled(22, s));
    EXPECT_TRUE(popupEntryEnabled(25, s));
    s.converting = true;
    EXPECT_FALSE(popupEntryEnabled(8, s));
    EXPECT_FALSE(popupEntryEnabled(3, s));
    EXPECT_TRUE(popupEntryEnabled(19, s));
    s = PopupState{};
    EXPECT_FALSE(popupEntryEnabled(21, s)); // empty list
}

TEST(EditorQuestions, TextsInBothLanguages) {
    // The "%1" in the folder name must come out literally, never replaced by a later argument.
    const QString dir = QStringLiteral("/m/50%1 Hits");
    struct Case {
        QString got;
        QString want;
    };
    const Case cases[] = {
        {PlaylistEditor::blankSearchQuestion(dir, 1),
         QString::fromUtf8("Du hast keinen Such-Titel eingegeben.\n"
                           "Wenn du dennoch bei leerer Titeleingabe suchst,\n"
                           "erfolgt eine Auflistung aller Audio-Titel unterhalb von\n"
                           "\"/m/50%1 Hits\". Dies kann lange dauern und unerwünscht\n"
                           "viele Titel auflisten.\n\n"
                           "willst du diese Aktion wirklich durchführen?")},
        {PlaylistEditor::blankSearchQuestion(dir, 2),
         QStringLiteral("You've entered no search-string.\n"
                        "If you want to search in spite of this,\n"
                        "there will be a listing of all audio-titles in\n"
                        "\"/m/50%1 Hits\" and it's subdirectories.\n"
                        "It could take a long time\n"
                        "and too much titles would be listed.\n\n"
                        "Do you really want to take this action?")},
        {PlaylistEditor::blankSearchTitle(1), QString::fromUtf8("Aktion durchführen?")},
        {PlaylistEditor::blankSearchTitle(2), QStringLiteral("take action?")},
        {PlaylistEditor::numberingQuestion(1),
         QString::fromUtf8("Falls in den ersten 6 Zeichen eines Titels\n"
                           "Ziffern, Leerzeichen, \".\" oder \"-\" enthalten sind,\n"
                           "werden diese entfernt.\n\n"
                           "Das gilt für alle markierten Zeilen.\n"
                           "Diese Maßnahme wird nicht nur in dieser Liste durchgeführt,\n"
                           "sondern auch bei den entsprechenden Dateien\n\n"
                           "Soll diese Aktion durchgeführt werden?")},
        // A name holding a placeholder of its own keeps it.
        {PlaylistEditor::renameQuestion(QStringLiteral("a %2 b.mp3"), QStringLiteral("c %1")),
         QString::fromUtf8("a %2 b.mp3\nin\nc %1\nändern?")},
        {PlaylistEditor::deleteFilesQuestion(),
         QString::fromUtf8("Alle markierten Einträge wirlich löschen?\n"
                           "Das erfolgt sowohl auf der Festplatte, als auch in der Playliste")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}
