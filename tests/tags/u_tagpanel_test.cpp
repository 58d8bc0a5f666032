// The tag panel in a window: selecting files of every format fills the fields as
// vaskelo-tool reports them, saving and the cover commands change the files as mutagen reads
// them, and the thumbnail folds the panel.
#include "base/Texts.h"
#include "support/GuiApp.h"
#include "tagpanel_fixtures.h"
#include "tags/TagPanel.h"
#include "tags/u_TagPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QApplication* app() {
    return testsupport::guiApp();
}

// Object names of every line edit the panel fills; the tests that check emptying walk this list,
// and unlike the field map in the first test it also holds edLaenge and edBitrate, which come from
// stream info rather than tags.
const char* const kEdits[] = {"edTagTitel", "edInterpret", "edAlbuminterpret", "edAlbum",
                              "edJahr",     "edTrack",     "edKommentar",      "edLaenge",
                              "edBitrate",  "edKomponist", "edCopyright"};

// A window laid out as the main window: the panel left of a splitter, its small cover on
// the right beside a list.
class PanelWindow : public QMainWindow {
public:
    // The panel sits directly in the splitter and its small cover is moved into the right-hand
    // layout. The fold test relies on this, because it reaches the splitter as pnl_Info's parent
    // widget.
    PanelWindow() {
        auto* splitter = new QSplitter(this);
        panel = new TTagPanel(splitter);
        splitter->addWidget(panel);
        auto* right = new QWidget;
        auto* h = new QHBoxLayout(right);
        h->addWidget(new QListWidget(right));
        h->addWidget(panel->smallCover());
        splitter->addWidget(right);
        setCentralWidget(splitter);
        // Seeds the genre list with two names before any file is shown; findChild searches the
        // whole window, so the combo is found even though it lives inside the panel.
        w<QComboBox>("cbGenre")->addItems({"Blues", "Rock"});
        // A window this size gives the splitter room for the 320-pixel panel width that the fold
        // test sets.
        resize(1000, 700);
    }
    // findChild searches all descendants by object name and returns null on a wrong name or type;
    // the helpers below dereference that result unchecked, so a renamed widget ends the test with
    // a crash rather than a failure.
    template <typename W> W* w(const char* name) { return findChild<W*>(name); }
    QString text(const char* name) { return w<QLineEdit>(name)->text(); }
    void setText(const char* name, const QString& t) { w<QLineEdit>(name)->setText(t); }
    // Fires a cover command by its action name without opening any menu.
    void trigger(const char* action) { findChild<QAction*>(action)->trigger(); }
    TTagPanel* panel = nullptr;
};

class TagPanelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared application object has to exist before any widget is built.
        app();
        // With Language set to 1 the panel writes German messages; the broken-FLAC test switches
        // to 2 and expects English.
        Language = 1;
        if (!tpfix::haveMutagen())
            GTEST_SKIP() << "python3-mutagen is not installed";
        ASSERT_TRUE(dir_.isValid());
        window_ = std::make_unique<PanelWindow>();
        window_->show();
        // The window must be exposed before the tests click the thumbnail or measure widths, or
        // those sizes are not yet real.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        panel_ = window_->panel;
        // Both hooks are replaced so that messages and opened URLs are collected for checking;
        // openUrl returns true to report success to the panel.
        panel_->showMessage = [this](const QString& t) { messages_ << t; };
        panel_->openUrl = [this](const QUrl& u) {
            urls_ << u;
            return true;
        };
    }
    QString path(const QString& n) const { return dir_.path() + QLatin1Char('/') + n; }

    // A file with every panel field set through mutagen, under the format's own names.
    QString tagged(const QString& name) {
        // Two seconds of audio make every format's length field end in "02"; failures are recorded
        // with EXPECT, so a path is returned even when making the file fails.
        const QString p = path(name);
        EXPECT_TRUE(tpfix::makeAudio(p, 2.0));
        // section('.', -1) keeps the text after the last dot, so "a.opus" gives "opus"; ogg, opus
        // and any other extension take the Vorbis-comment names of the final branch.
        const QString ext = name.section('.', -1);
        QJsonObject tags;
        if (ext == "mp3")
            tags = {{"TIT2", "Titel"}, {"TPE1", "Artist"}, {"TPE2", "Band"}, {"TALB", "Album"},
                    {"TYER", "1999"},  {"TRCK", "4"},      {"TCON", "Rock"}, {"COMM", "Note"},
                    {"TCOM", "Comp"},  {"TCOP", "Copy"}};
        else if (ext == "flac")
            tags = {{"TITLE", "Titel"},   {"ARTIST", "Artist"}, {"ALBUMARTIST", "Band"},
                    {"ALBUM", "Album"},   {"DATE", "1999"},     {"TRACKNUMBER", "4"},
                    {"GENRE", "Rock"},    {"COMMENT", "Note"},  {"COMPOSER", "Comp"},
                    {"COPYRIGHT", "Copy"}};
        else if (ext == "wma")
            tags = {{"Title", "Titel"},         {"Author", "Artist"},    {"WM/AlbumArtist", "Band"},
                    {"WM/AlbumTitle", "Album"}, {"WM/Year", "1999"},     {"WM/TrackNumber", "4"},
                    {"WM/Genre", "Rock"},       {"Description", "Note"}, {"WM/Composer", "Comp"},
                    {"Copyright", "Copy"}};
        else
            tags = {{"TITLE", "Titel"},   {"ARTIST", "Artist"}, {"ALBUMARTIST", "Band"},
                    {"ALBUM", "Album"},   {"DATE", "1999"},     {"TRACKNUMBER", "4"},
                    {"GENRE", "Rock"},    {"COMMENT", "Note"},  {"COMPOSER", "Comp"},
                    {"COPYRIGHT", "Copy"}};
        EXPECT_TRUE(tpfix::mutagenWrite(p, QJsonObject{{"tags", tags}}));
        return p;
    }

    // Runs the tool's "tags read" on the file and parses its stdout as JSON. On a nonzero exit the
    // failure shows stderr, and output that does not parse gives an empty object, so later
    // comparisons fail against empty strings.
    QJsonObject toolRead(const QString& file) {
        const auto r = testsupport::run(testsupport::toolPath(), {"tags", "read", file});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }

    // Members are destroyed in reverse order, so the window and panel go before the temporary
    // directory and its files are removed.
    QTemporaryDir dir_;
    std::unique_ptr<PanelWindow> window_;
    // Not owned here; the window owns the panel.
    TTagPanel* panel_ = nullptr;
    QStringList messages_;
    QList<QUrl> urls_;
};

} // namespace

TEST_F(TagPanelWindow, EveryFormatShowsWhatTheToolReads) {
    // Maps each edit to its key in the tool's "fields" object. Length, bitrate and VBR are left
    // out because they come from stream info and are checked through fieldsFromSet below.
    const std::pair<const char*, const char*> fieldOf[] = {{"edTagTitel", "title"},
                                                           {"edInterpret", "artist"},
                                                           {"edAlbuminterpret", "albumartist"},
                                                           {"edAlbum", "album"},
                                                           {"edJahr", "year"},
                                                           {"edTrack", "track"},
                                                           {"edKommentar", "comment"},
                                                           {"edKomponist", "composer"},
                                                           {"edCopyright", "copyright"}};
    // One tagged file per format the panel accepts; each iteration shows a fresh file in the same
    // panel.
    for (const char* name : {"a.mp3", "a.flac", "a.ogg", "a.opus", "a.wma"}) {
        SCOPED_TRACE(name);
        const QString file = tagged(name);
        panel_->showTitle(file);
        EXPECT_TRUE(window_->w<QWidget>("pnl_Info")->isEnabled());
        const QJsonObject tool = toolRead(file);
        const QJsonObject fields = tool.value("fields").toObject();
        for (const auto& [edit, key] : fieldOf)
            EXPECT_EQ(window_->text(edit), fields.value(key).toString()) << edit;
        // Checks a literal value too, because the loop above would also pass if the tool and the
        // panel both showed nothing.
        EXPECT_EQ(window_->text("edTagTitel"), "Titel");
        auto* genre = window_->w<QComboBox>("cbGenre");
        // Every format puts the file's genre first in the list, but for Ogg and Opus it is not
        // selected, so the edit text stays empty.
        EXPECT_EQ(genre->itemText(0), fields.value("genre").toString());
        EXPECT_EQ(genre->itemText(0), "Rock");
        const bool ogg = QByteArray(name).endsWith("ogg") || QByteArray(name).endsWith("opus");
        EXPECT_EQ(genre->currentText(), ogg ? QString() : QStringLiteral("Rock"));
        // Builds the expected length, bitrate and VBR strings from the tool's info through the
        // same fieldsFromSet, so no per-format text is written into the test.
        TagFieldSet set;
        set.format = tool.value("format").toString();
        const QJsonObject info = tool.value("info").toObject();
        set.durationSeconds = info.value("duration_seconds").toDouble();
        set.bitrateKbps = info.value("bitrate_kbps").toInt();
        set.vbr = info.value("vbr").toBool();
        const PanelFields want = tagpanel::fieldsFromSet(set);
        EXPECT_EQ(window_->text("edLaenge"), want.length);
        EXPECT_EQ(window_->text("edBitrate"), want.bitrate);
        EXPECT_EQ(window_->w<QLabel>("lbVBR")->text(), want.vbr);
        // Whatever format the length takes, the two-second fixture gives a string containing "00"
        // and ending in "02".
        EXPECT_TRUE(window_->text("edLaenge").contains("00") &&
                    window_->text("edLaenge").endsWith("02"))
            << window_->text("edLaenge").toStdString();
        // No cover: both views show the German placeholder.
        EXPECT_TRUE(panel_->showsPlaceholder());
        // With no cover, the big view holds the 225 by 225 placeholder and the thumbnail still
        // shows a pixmap.
        EXPECT_EQ(panel_->bigCover().size(), QSize(225, 225));
        EXPECT_FALSE(window_->w<QLabel>("Img_small")->pixmap().isNull());
    }
    // No valid file of any format may produce a message.
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();
}

TEST_F(TagPanelWindow, OtherFilesLeaveThePanelEmptyAndDisabled) {
    const QString mp3 = tagged("x.mp3");
    // An mp3 is shown first, so the checks prove that the wav clears fields that were filled and
    // do not just find them empty.
    panel_->showTitle(mp3);
    const QString wav = path("x.wav");
    ASSERT_TRUE(testsupport::makeTone(wav, 0.3));
    panel_->showTitle(wav);
    EXPECT_FALSE(window_->w<QWidget>("pnl_Info")->isEnabled());
    for (const char* e : kEdits)
        EXPECT_TRUE(window_->text(e).isEmpty()) << e;
    EXPECT_TRUE(window_->w<QLabel>("Img_BigCover")->pixmap().isNull());
    // An index of -1 means no genre is selected.
    EXPECT_EQ(window_->w<QComboBox>("cbGenre")->currentIndex(), -1);
}

TEST_F(TagPanelWindow, BrokenFlacSaysSoAndStillShowsThePanel) {
    // One hundred 'z' bytes under a .flac name, which the panel cannot load.
    const QString bad = tpfix::writeFile(path("bad.flac"), QByteArray(100, 'z'));
    panel_->showTitle(bad);
    // Exactly one message, in German while Language is 1.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_.first(), QStringLiteral("kann ") + bad + QStringLiteral(" nicht laden."));
    // Language is read again on each load, so the same file now gives the English message.
    Language = 2;
    panel_->showTitle(bad);
    EXPECT_EQ(messages_.last(), QStringLiteral("can't load ") + bad + QStringLiteral("."));
    // English placeholder.
    EXPECT_TRUE(panel_->showsPlaceholder());
    // The English placeholder is a different resource from the German one shown in the first test.
    EXPECT_NE(panel_->bigCover(), QImage(":/tags/noCover.png"));
    EXPECT_EQ(panel_->bigCover(), QImage(":/tags/noPicture.png"));
}

TEST_F(TagPanelWindow, SavingWritesTheFieldsAndNeverThePlaceholder) {
    // The keys under which mutagenRead reports each field: lower case, with the mp3 comment
    // carrying its language.
    struct Case {
        const char* name;
        const char* titleKey;
        const char* commentKey;
        const char* genreKey;
    };
    const Case cases[] = {{"s.mp3", "tit2", "comm::eng", "tcon"},
                          {"s.flac", "title", "comment", "genre"},
                          {"s.ogg", "title", "comment", "genre"},
                          {"s.opus", "title", "comment", "genre"},
                          {"s.wma", "title", "description", "wm/genre"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = tagged(c.name);
        // A known clipboard text lets the check further down show that saving leaves the user's
        // clipboard untouched.
        QApplication::clipboard()->setText("the user's clipboard");
        panel_->showTitle(file);
        // The file must have no cover to begin with, so that the save can be shown not to write
        // the placeholder image as a picture.
        ASSERT_TRUE(panel_->showsPlaceholder());
        window_->setText("edTagTitel", QString::fromUtf8("Neuer Titel äö"));
        // An emptied comment must remove the tag rather than store an empty one.
        window_->setText("edKommentar", "");
        window_->w<QComboBox>("cbGenre")->setEditText("Blues");
        window_->w<QPushButton>("btn_save")->click();
        const QJsonObject read = tpfix::mutagenRead(file);
        EXPECT_EQ(tpfix::tagText(read, c.titleKey), QString::fromUtf8("Neuer Titel äö"));
        EXPECT_FALSE(tpfix::hasTag(read, c.commentKey));
        // Ogg writes back the file's own genre, whatever was typed.
        const bool ogg = QByteArray(c.name).endsWith("ogg") || QByteArray(c.name).endsWith("opus");
        EXPECT_EQ(tpfix::tagText(read, c.genreKey), ogg ? "Rock" : "Blues");
        // The artist survives under whichever key the format uses; the expression is false when at
        // least one of the three keys is non-empty.
        EXPECT_EQ(tpfix::tagText(read, "tpe1").isEmpty() &&
                      tpfix::tagText(read, "artist").isEmpty() &&
                      tpfix::tagText(read, "author").isEmpty(),
                  false);
        // The file had no cover and still has none; the clipboard is the user's.
        EXPECT_TRUE(tpfix::pictures(read).isEmpty());
        EXPECT_EQ(QApplication::clipboard()->text(), "the user's clipboard");
        // The panel shows the saved file again, still without a picture, and the title line.
        EXPECT_EQ(window_->text("edTagTitel"), QString::fromUtf8("Neuer Titel äö"));
        EXPECT_TRUE(panel_->showsPlaceholder());
        EXPECT_FALSE(panel_->hasUnsavedEdit());
        // After the save the running title is rebuilt from the file's artist and its new title.
        EXPECT_EQ(panel_->runningTitle(), QString::fromUtf8("Artist - Neuer Titel äö"));
    }
}

TEST_F(TagPanelWindow, AnEditStaysWithItsFileUntilSavedOrAnotherRowIsPicked) {
    const QString a = tagged("a.mp3");
    const QString b = tagged("b.flac");
    // A hash of b taken up front proves later that nothing was written to it.
    const QByteArray bBefore = testsupport::fileSha256(b);

    // Not edited: the panel follows the selection wherever it comes from.
    panel_->showTitle(a);
    // Calls with false stand for selection changes that are not row clicks, such as the track
    // advance below; with no edit pending the panel follows them.
    panel_->followSelection(b, false);
    EXPECT_EQ(panel_->currentFile(), b);
    panel_->followSelection(a, false);
    ASSERT_EQ(panel_->currentFile(), a);
    EXPECT_FALSE(panel_->hasUnsavedEdit());

    window_->setText("edTagTitel", "Edited");
    ASSERT_TRUE(panel_->hasUnsavedEdit());
    // The track advance selects and starts the next title: the edit stays on screen.
    panel_->followSelection(b, false);
    // Opening b as the playing title changes only the running title line, which shows b's tags;
    // the edit of a stays on screen.
    panel_->titleOpened(b);
    EXPECT_EQ(panel_->currentFile(), a);
    EXPECT_EQ(window_->text("edTagTitel"), "Edited");
    EXPECT_EQ(panel_->runningTitle(), "Artist - Titel"); // the playing title's line
    // A click on the edited file's own row keeps it too.
    panel_->followSelection(a, true);
    EXPECT_EQ(window_->text("edTagTitel"), "Edited");

    // The save goes to a, the file the edit belongs to, and b's hash stays the same.
    window_->w<QPushButton>("btn_save")->click();
    EXPECT_EQ(tpfix::tagText(tpfix::mutagenRead(a), "tit2"), "Edited");
    EXPECT_EQ(testsupport::fileSha256(b), bBefore);
    EXPECT_FALSE(panel_->hasUnsavedEdit());

    // Picking another row drops an unsaved edit; nothing is written anywhere.
    const QByteArray aBefore = testsupport::fileSha256(a);
    window_->setText("edTagTitel", "Dropped");
    // A click on another row drops the pending edit without writing and loads b's own fields from
    // the file.
    panel_->followSelection(b, true);
    EXPECT_EQ(panel_->currentFile(), b);
    EXPECT_EQ(window_->text("edTagTitel"), "Titel");
    EXPECT_EQ(testsupport::fileSha256(a), aBefore);
    EXPECT_EQ(testsupport::fileSha256(b), bBefore);
}

TEST_F(TagPanelWindow, ClearingEmptiesThePanelAndForgetsItsFile) {
    const QString file = tagged("k.mp3");
    const QString jpg = tpfix::writeFile(path("k.jpg"), tpfix::jpegOf(40, 40));
    // The hook returns the prepared JPEG in place of a file dialog.
    panel_->pickPictureFile = [&] { return jpg; };
    panel_->showTitle(file);
    // Adding a picture first gives both cover labels a pixmap, so the clear can be shown to empty
    // them.
    window_->trigger("Bildhinzufuegen");
    ASSERT_FALSE(window_->w<QLabel>("Img_small")->pixmap().isNull());
    window_->setText("edTagTitel", "typed");
    panel_->clearfrm_TagInfo();
    for (const char* e : kEdits)
        EXPECT_TRUE(window_->text(e).isEmpty()) << e;
    EXPECT_EQ(window_->w<QComboBox>("cbGenre")->currentIndex(), -1);
    EXPECT_TRUE(window_->w<QLabel>("Img_BigCover")->pixmap().isNull());
    EXPECT_TRUE(window_->w<QLabel>("Img_small")->pixmap().isNull());
    EXPECT_FALSE(panel_->isEnabled());
    EXPECT_TRUE(panel_->currentFile().isEmpty());
    EXPECT_FALSE(panel_->hasUnsavedEdit());
    // A save with nothing shown writes nothing.
    const QByteArray before = testsupport::fileSha256(file);
    // Calls the slot directly rather than clicking, so the check covers the save code itself while
    // the panel is disabled and shows no file.
    panel_->btn_saveClick();
    EXPECT_EQ(testsupport::fileSha256(file), before);
}

TEST_F(TagPanelWindow, SavingAgainLeavesTheFilesOwnCoverAlone) {
    const QString file = tagged("keep.mp3");
    const QString jpg = tpfix::writeFile(path("k.jpg"), tpfix::jpegOf(40, 40));
    panel_->pickPictureFile = [&] { return jpg; };
    panel_->showTitle(file);
    // Adding a picture writes it to the file at once; the list read next already holds it before
    // any save.
    window_->trigger("Bildhinzufuegen");
    const QJsonArray before = tpfix::pictures(tpfix::mutagenRead(file));
    ASSERT_EQ(before.size(), 1);
    window_->setText("edTagTitel", "again");
    // Two saves in a row must neither duplicate nor rewrite the picture the file already has.
    window_->w<QPushButton>("btn_save")->click();
    window_->w<QPushButton>("btn_save")->click();
    EXPECT_EQ(tpfix::pictures(tpfix::mutagenRead(file)), before);
}

TEST_F(TagPanelWindow, AddRemoveAndPasteCovers) {
    const QString file = tagged("c.mp3");
    const QString jpg = tpfix::writeFile(path("c.jpg"), tpfix::jpegOf(40, 30));
    panel_->pickPictureFile = [&] { return jpg; };
    panel_->showTitle(file);
    EXPECT_TRUE(panel_->showsPlaceholder());

    window_->trigger("Bildhinzufuegen");
    EXPECT_FALSE(panel_->showsPlaceholder());
    // The big view shows the picture at its own 40 by 30 size, not scaled to the placeholder's
    // 225.
    EXPECT_EQ(panel_->bigCover().size(), QSize(40, 30));
    EXPECT_EQ(tpfix::pictures(tpfix::mutagenRead(file)).size(), 1);

    window_->trigger("Bildentfernen1");
    EXPECT_TRUE(tpfix::pictures(tpfix::mutagenRead(file)).isEmpty());
    EXPECT_TRUE(panel_->showsPlaceholder());
    // Removing a second time finds no picture, so the panel reports it with the file name and
    // German text and writes nothing.
    window_->trigger("Bildentfernen1");
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_.first(),
              file + QStringLiteral("\nEin nicht vorhandenes Bild kann nicht entfernt werden."));

    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 240));
    // An 80 by 60 solid-colour image on the clipboard, pasted in turn into the mp3 and three
    // freshly tagged files of other formats.
    QApplication::clipboard()->setImage(image);
    for (const char* name : {"c.mp3", "p.flac", "p.ogg", "p.wma"}) {
        SCOPED_TRACE(name);
        // The mp3 is the file used above, now without a cover; every other name gets a new tagged
        // file.
        const QString target = name == QByteArray("c.mp3") ? file : tagged(name);
        panel_->showTitle(target);
        window_->trigger("BildausZwischenablageeinfgen1");
        const QJsonArray pics = tpfix::pictures(tpfix::mutagenRead(target));
        ASSERT_EQ(pics.size(), 1);
        // The stored picture is a JPEG at the clipboard image's full size.
        EXPECT_EQ(pics.first().toObject().value("jpeg_width").toInt(), 80);
        EXPECT_EQ(pics.first().toObject().value("jpeg_height").toInt(), 60);
        EXPECT_EQ(panel_->bigCover().size(), QSize(80, 60));
        // A tolerance of 4 allows for JPEG loss in the blue channel of the solid colour.
        EXPECT_NEAR(panel_->bigCover().pixelColor(40, 30).blue(), 240, 4);
    }

    // Copy puts the shown picture on the clipboard.
    QApplication::clipboard()->clear();
    // Copy takes the picture shown in the panel, the 80 by 60 one pasted last, after the clipboard
    // was cleared.
    window_->trigger("BildinZwischenablagekopieren1");
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(80, 60));

    // Nothing happens while a recording or conversion runs.
    panel_->isBusy = [] { return true; };
    const QJsonArray before = tpfix::pictures(tpfix::mutagenRead(file));
    panel_->showTitle(file);
    window_->trigger("Bildentfernen1");
    EXPECT_EQ(tpfix::pictures(tpfix::mutagenRead(file)), before);
}

TEST_F(TagPanelWindow, ThumbnailFoldsThePanelAndSearchOpensTheShop) {
    // A name with spaces and an ampersand, so the search URL must encode both.
    const QString file = tagged("Tom & Jerry.mp3");
    panel_->showTitle(file);
    auto* info = window_->w<QWidget>("pnl_Info");
    auto* splitter = qobject_cast<QSplitter*>(info->parentWidget());
    // Sizes that fill the splitter exactly, so that it does not scale them.
    splitter->setSizes({320, splitter->width() - splitter->handleWidth() - 320});
    // Lets the splitter lay out before the width is read.
    QApplication::processEvents();
    ASSERT_EQ(info->width(), 320);
    // A click on the thumbnail folds the panel to width 1, and a second click brings back the 320
    // it had.
    QTest::mouseClick(window_->w<QLabel>("Img_small"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(info->width(), 1);
    QTest::mouseClick(window_->w<QLabel>("Img_small"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(info->width(), 320);
    EXPECT_EQ(window_->text("edTagTitel"), "Titel");

    panel_->searchCover(file);
    ASSERT_EQ(urls_.size(), 1);
    // Spaces are encoded as '+' and the ampersand as %26, so the file name stays one query value;
    // the following '&' shows that more parameters come after it.
    EXPECT_TRUE(urls_.first().toString(QUrl::FullyEncoded).contains("/s?k=Tom+%26+Jerry&"));
}

TEST_F(TagPanelWindow, RunningTitleAndCdRows) {
    const QString file = tagged("r.mp3");
    // Opening a tagged file sets the running title to "artist - title".
    panel_->titleOpened(file);
    EXPECT_EQ(panel_->runningTitle(), "Artist - Titel");
    const QString wav = path("r.wav");
    ASSERT_TRUE(testsupport::makeTone(wav, 0.2));
    // For a wav the path itself becomes the running title; with no path the given text is used,
    // trimmed of surrounding spaces.
    panel_->show_IdTagLabel(wav);
    EXPECT_EQ(panel_->runningTitle(), wav);
    panel_->show_IdTagLabel(QString(), "  Track02 - Disc song ");
    EXPECT_EQ(panel_->runningTitle(), "Track02 - Disc song");

    // The last argument is a byte count at the CD rate of 176,400 bytes per second (44,100 samples
    // times two channels times two bytes), so 61 seconds show as "1:01".
    panel_->showCdTrack("Track02 - Disc song", "Live: 1990", "1990", "Pop", 176400LL * 61);
    EXPECT_FALSE(window_->w<QWidget>("pnl_Info")->isEnabled());
    // The number after "Track" goes to the track field and the text after " - " to the title; the
    // colon in the album text becomes a comma.
    EXPECT_EQ(window_->text("edTrack"), "02");
    EXPECT_EQ(window_->text("edTagTitel"), "Disc song");
    EXPECT_EQ(window_->text("edAlbum"), "Live, 1990");
    EXPECT_EQ(window_->text("edLaenge"), "1:01");
    auto* genre = window_->w<QComboBox>("cbGenre");
    // A CD row leaves only its own genre in the list, so the two seeded names are gone.
    EXPECT_EQ(genre->count(), 1);
    EXPECT_EQ(genre->currentText(), "Pop");

    // The genre file brings the list back.
    const QString genres = tpfix::writeFile(path("Genres.txt"), "Blues\nRock\n");
    // The genre file's two lines are added to "Pop", giving three entries.
    panel_->AddGenres(genres);
    EXPECT_EQ(genre->count(), 3);
    // A missing genre file gives one German message and adds nothing.
    panel_->AddGenres(path("missing.txt"));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.first().contains("existiert nicht"));
}

TEST_F(TagPanelWindow, TransferShowsTheSourceFields) {
    const QString src = tagged("t.mp3");
    const QString out = path("t.ogg");
    ASSERT_TRUE(tpfix::makeAudio(out));
    // Tags are copied from the mp3 to the new ogg file, but the panel keeps the source as its
    // current file, so a save would write to the mp3.
    EXPECT_TRUE(panel_->transferTags(src, out));
    EXPECT_EQ(window_->text("edTagTitel"), "Titel");
    // The fields shown are the source's, and a save would go there.
    EXPECT_EQ(panel_->currentFile(), src);
    EXPECT_EQ(tpfix::tagText(tpfix::mutagenRead(out), "title"), "Titel");
}
