// The playlist file byte for byte, the reader's tolerance and its messages.
#include "FakeUi.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace playlistfile;

namespace {

// An alias used to compare whole files with the bytes playlistBytes produces.
constexpr auto readAll = testsupport::readFile;

// An ASSERT in this void helper returns only from the helper, not from the calling test. The file
// is closed and flushed when f goes out of scope.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Creates the parent folders, then a one-byte file, so listed paths exist when a load checks them;
// the deleted-entry test shows that missing files are dropped.
void touch(const QString& path) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    writeBytes(path, "x");
}

// Members are built in declaration order, so model and ui exist before the store takes their
// addresses, and dir is read from home after home is built.
struct PlaylistFileTest : ::testing::Test {
    testsupport::ScratchHome home;
    FakeUi ui;
    PlaylistModel model;
    PlaylistStore store{&model, &ui};
    QString dir = home.path();

    // Each test starts with Language 1; the cases below show that 1 selects the German texts and 2
    // the English ones.
    void SetUp() override { Language = 1; }
    QStringList rowPaths() const { return store.paths(); }
};

} // namespace

TEST(PlaylistFormat, WriterBytesExactly) {
    // CRLF line ends, entries numbered from 0, and & and < written as they stand with no XML
    // escaping. The two non-ASCII characters each take a single byte.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                "<!DOCTYPE playliste[<!ELEMENT playliste ANY>]>\r\n"
                                "<playliste m_vaskelo>\r\n"
                                "<entry name=\"0\">/music/a & b <c>.mp3</entry>\r\n"
                                "<entry name=\"1\">/music/\xe4rger \x80.ogg</entry>\r\n"
                                "</playliste m_vaskelo>\r\n";
    EXPECT_EQ(playlistBytes({QStringLiteral("/music/a & b <c>.mp3"),
                             QStringLiteral("/music/\u00e4rger \u20ac.ogg")}),
              expected);
    // An empty list is four lines.
    EXPECT_EQ(playlistBytes({}).count("\r\n"), 4);
}

TEST(PlaylistFormat, CharactersOutsideWindows1252MakeTheFileUtf8) {
    // The first two characters have no single-byte form, so the whole file becomes UTF-8, the ä
    // included; the path's UTF-8 bytes are found unbroken.
    const QString p = QStringLiteral("/music/\u65e5\u672c \u00e4.mp3");
    const QByteArray bytes = playlistBytes({p});
    EXPECT_TRUE(bytes.contains(p.toUtf8()));
    EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf")); // no byte-order mark
}

TEST(PlaylistFormat, EntryContentIsWhatLiesBetweenItsOwnTags) {
    const struct {
        const char* line;
        const char* content;
    } cases[] = {
        {"<entry name=\"3\">/a/b.mp3</entry>", "/a/b.mp3"},
        // Tags inside the path belong to the path.
        {"<entry name=\"3\">/a/x</entry>y.mp3</entry>", "/a/x</entry>y.mp3"},
        {"<entry name=\"3\">/a/<entry name=\"3\">b.mp3</entry>", "/a/<entry name=\"3\">b.mp3"},
        {"<entry name=\"3\"></entry>", ""},
        // A wrong number, other letter case or a missing tag: no entry at all.
        {"<entry name=\"4\">/a/b.mp3</entry>", ""},
        {"<Entry name=\"3\">/a/b.mp3</ENTRY>", ""},
        {"<entry name=\"3\">/a/b.mp3", ""},
        {"/a/b.mp3</entry>", ""},
        {"<entry name=\"3\"></entry", ""},
    };
    // With number 3, the content runs from the end of an exact, case-sensitive opening tag at the
    // line's start to a closing tag at its end. Anything between them, tags included, is content,
    // and a line without both tags gives an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(entryContent(QString::fromUtf8(c.line), 3), QString::fromUtf8(c.content))
            << c.line;
}

TEST_F(PlaylistFileTest, RoundTripKeepsSpecialAndForeignCharacters) {
    const QStringList paths = {dir + QStringLiteral("m/a & b.mp3"),
                               dir + QStringLiteral("m/x <y> \"q\".flac"),
                               dir + QStringLiteral("m/\u00e4\u00f6\u00fc \u00df.ogg"),
                               dir + QStringLiteral("m/\u041c\u0443\u0437\u044b\u043a\u0430.mp3")};
    for (const QString& p : paths)
        touch(p);
    const QString file = dir + QStringLiteral("list.vsk");
    ASSERT_TRUE(Listespeichern(file, paths));
    // The saved file equals playlistBytes byte for byte, and reading it gives the paths back in
    // order.
    EXPECT_EQ(readAll(file), playlistBytes(paths));
    const LoadResult r = readPlaylist(file);
    EXPECT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(r.accepted, paths);
    // No hidden file with ".vsk." in its name may be left beside the list after saving.
    EXPECT_TRUE(QDir(dir).entryList(QDir::Hidden | QDir::Files).filter(".vsk.").isEmpty());
}

TEST_F(PlaylistFileTest, DeletedMiddleEntryVanishesAndSaveRenumbers) {
    QStringList paths;
    for (const char* n : {"1.mp3", "2.mp3", "3.mp3"}) {
        paths << dir + QStringLiteral("m/") + QLatin1String(n);
        touch(paths.last());
    }
    const QString file = dir + QStringLiteral("list.vsk");
    ASSERT_TRUE(Listespeichern(file, paths));
    // The middle file is removed after saving, so the list on disk names a path that no longer
    // exists.
    QFile::remove(paths[1]);
    ASSERT_TRUE(store.loadCommand(file));
    ASSERT_EQ(model.count(), 2);
    // Captions are renumbered from 1 after the dropped row, and each row keeps its name and folder
    // apart.
    EXPECT_EQ(model.row(0).caption, QStringLiteral("1"));
    EXPECT_EQ(model.row(1).caption, QStringLiteral("2"));
    EXPECT_EQ(model.row(1).name, QStringLiteral("3.mp3"));
    EXPECT_EQ(model.row(1).folder, dir + QStringLiteral("m/"));
    EXPECT_EQ(store.statusText(), file);
    EXPECT_EQ(iniString(SettingsKeys::kSettings, QStringLiteral("current_playlist"), {}), file);
    EXPECT_EQ(model.selected(), 0);
    ASSERT_TRUE(store.Listespeichern(file));
    const QByteArray bytes = readAll(file);
    // Saving again numbers the remaining entries 0 and 1, so the third path is now entry 1 and no
    // entry 2 exists.
    EXPECT_TRUE(bytes.contains("<entry name=\"1\">" + paths[2].toUtf8() + "</entry>\r\n"));
    EXPECT_FALSE(bytes.contains("<entry name=\"2\">"));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(PlaylistFileTest, ToleratesOtherLineEndsAndSkipsMisnumberedEntries) {
    const QString a = dir + QStringLiteral("a.mp3"), b = dir + QStringLiteral("b.mp3");
    touch(a);
    touch(b);
    const QString file = dir + QStringLiteral("lf.vsk");
    // The first two lines may hold anything, and the third is the exact opening tag. The entries
    // end in LF and in a lone CR, which both split lines. The entry numbered 7 and the upper-case
    // ENTRY are not accepted.
    writeBytes(file, "line1\nline2\n<playliste m_vaskelo>\n<entry name=\"0\">" + a.toUtf8() +
                         "</entry>\r<entry name=\"7\">" + b.toUtf8() +
                         "</entry>\n<ENTRY name=\"2\">" + b.toUtf8() + "</ENTRY>\n</x>");
    const LoadResult r = readPlaylist(file);
    EXPECT_EQ(r.status, ReadStatus::Ok);
    // entryLines counts the three lines between the header and the last line, not only the
    // accepted one.
    EXPECT_EQ(r.entryLines, 3);
    EXPECT_EQ(r.accepted, QStringList{a});
}

TEST_F(PlaylistFileTest, RefusalsShowTheirMessagesAndLeaveTheList) {
    // One row is kept to show that a failed load leaves the list as it was.
    model.append(rowForPath(dir + QStringLiteral("keep.mp3"), QStringLiteral("1")));
    const QString bad = dir + QStringLiteral("bad.vsk");
    writeBytes(bad,
               "<?xml?>\r\n<!DOCTYPE>\r\n<playliste m_vaskelo >\r\n</playliste m_vaskelo>\r\n");
    const QString empty = dir + QStringLiteral("empty.vsk");
    writeBytes(empty, "");
    const QString missing = dir + QStringLiteral("missing.vsk");

    struct Case {
        QString path;
        int language;
        QString message;
        QString information;
    };
    // A bad header shows only an information with the command's title. An empty or a missing file
    // shows a message naming the path. A blank path and the no-playlist texts of either language
    // fail silently.
    const Case cases[] = {
        {bad, 1, {}, QStringLiteral("Playliste laden")},
        {bad, 2, {}, QStringLiteral("load playlist")},
        {empty, 1, "PlayListe \"" + empty + "\" scheint leer zu sein", {}},
        {empty, 2, "The PlayList \"" + empty + "\" seems to be empty", {}},
        {missing, 1, "Ich kann die Playliste\n\"" + missing + "\"\nnicht finden", {}},
        {missing, 2, "can't find the Playlist\n\"" + missing + "\"", {}},
        {QStringLiteral("   "), 1, {}, {}},
        {QStringLiteral("keine Playliste vorhanden"), 1, {}, {}},
        {QStringLiteral("No playlist available"), 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Language = c.language;
        ui.messages.clear();
        ui.informations.clear();
        EXPECT_FALSE(store.loadCommand(c.path));
        EXPECT_EQ(ui.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(ui.informations,
                  c.information.isEmpty() ? QStringList() : QStringList{c.information});
        EXPECT_EQ(model.count(), 1);
    }
    // No refusal records a current playlist.
    EXPECT_EQ(iniString(SettingsKeys::kSettings, QStringLiteral("current_playlist"), {}),
              QString());
}

TEST_F(PlaylistFileTest, ReadErrorMessageAndStatus) {
    QString file = dir + QStringLiteral("locked.vsk");
    writeBytes(file, playlistBytes({}));
    // With only the owner's write right, opening for reading fails unless the process is root.
    QFile::setPermissions(file, QFileDevice::WriteOwner);
    // Root reads every file; a file whose reading fails stands in for the unreadable one.
    if (QFile(file).open(QIODevice::ReadOnly))
        file = QStringLiteral("/proc/self/mem");
    Language = 2;
    EXPECT_FALSE(store.loadCommand(file));
    EXPECT_EQ(ui.messages,
              QStringList{"I have found the Playlist\n" + file + "\n, but can't load it"});
    // The status falls back to the English no-playlist text, the same text the refusal cases above
    // load silently.
    EXPECT_EQ(store.statusText(), QStringLiteral("No playlist available"));
    // The English text names no playlist either, so nothing tries to load it later.
    EXPECT_EQ(store.currentPlaylist(), QString());
}

TEST_F(PlaylistFileTest, EmptyListRoundTrip) {
    const QString file = dir + QStringLiteral("empty list.vsk");
    // saveAs writes the four-line empty list and makes it the status text; setNoPlaylist clears
    // that before the reload.
    ASSERT_TRUE(store.saveAs(file));
    EXPECT_EQ(store.statusText(), file);
    store.setNoPlaylist();
    ASSERT_TRUE(store.loadCommand(file));
    // An empty list with a good header loads with zero rows, unlike the empty file, which is
    // refused.
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(store.statusText(), file);
}

TEST_F(PlaylistFileTest, LoadSwitchOffLoadsNothingAtStart) {
    const QString a = dir + QStringLiteral("a.mp3");
    touch(a);
    const QString file = dir + QStringLiteral("last.vsk");
    ASSERT_TRUE(Listespeichern(file, {a}));
    setIniString(SettingsKeys::kSettings, QStringLiteral("current_playlist"), file);
    // With the switch at 0, the named list exists and is valid, yet readLoadSwitch and loadAtStart
    // load nothing.
    setIniInt(SettingsKeys::kSettings, QStringLiteral("loadlastplaylist"), 0);
    store.readLoadSwitch();
    EXPECT_FALSE(store.loadAtStart());
    EXPECT_EQ(model.count(), 0);
    setIniInt(SettingsKeys::kSettings, QStringLiteral("loadlastplaylist"), 1);
    store.readLoadSwitch();
    EXPECT_TRUE(store.loadAtStart());
    EXPECT_EQ(model.count(), 1);
}

TEST_F(PlaylistFileTest, PlayListeAendernChangesOnlyTheFirstMatchingEntry) {
    const QString file = dir + QStringLiteral("p.vsk");
    // The paths need not exist, since saving and changing work on the playlist file alone.
    const QStringList paths = {QStringLiteral("/m/01 Song.mp3"), QStringLiteral("/x/01 Song.mp3"),
                               QStringLiteral("/m/01 Song.mp3.bak")};
    ASSERT_TRUE(Listespeichern(file, paths));
    EXPECT_EQ(PlayListeÄndern(file, QStringLiteral("01 Song.mp3"), QStringLiteral("Song.mp3")),
              ReadStatus::Ok);
    // Only the first entry whose name equals "01 Song.mp3" changes. The same name in another
    // folder and the longer ".bak" name stay.
    EXPECT_EQ(readAll(file), playlistBytes({QStringLiteral("/m/Song.mp3"), paths[1], paths[2]}));
    // No matching entry: the file stays byte for byte.
    const QByteArray before = readAll(file);
    // The result is not checked here; only the unchanged bytes are.
    PlayListeÄndern(file, QStringLiteral("nothing.mp3"), QStringLiteral("x.mp3"));
    EXPECT_EQ(readAll(file), before);
    // An absent file gives Missing and is not created.
    EXPECT_EQ(
        PlayListeÄndern(dir + QStringLiteral("none.vsk"), QStringLiteral("a"), QStringLiteral("b")),
        ReadStatus::Missing);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("none.vsk")));
}

TEST_F(PlaylistFileTest, InsertIntoCurrentPlaylistContinuesNumbering) {
    const QString a = dir + QStringLiteral("a.mp3"), b = dir + QStringLiteral("b.mp3"),
                  c = dir + QStringLiteral("c.mp3");
    for (const QString& p : {a, b, c})
        touch(p);
    const QString file = dir + QStringLiteral("cur.vsk");
    ASSERT_TRUE(Listespeichern(file, {a}));
    // Makes cur.vsk the current playlist, which the insert writes to.
    store.setStatusPath(file);
    // Search results shown, nothing ticked.
    model.append({rowForPath(b, QStringLiteral("1")), rowForPath(c, QStringLiteral("2"))});
    EXPECT_EQ(store.insertIntoCurrentPlaylist(true), -1);
    // With search results shown but nothing ticked, the insert returns -1 and shows the German
    // message, since Language is 1.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("es wurde nichts ausgewählt")});
    model.setChecked(0, true);
    model.setChecked(1, true);
    EXPECT_EQ(store.insertIntoCurrentPlaylist(false), -1); // no search result shown
    // With two rows ticked and one entry already in the file, the call returns 2; the file then
    // holds a, b and c, numbered on from a.
    EXPECT_EQ(store.insertIntoCurrentPlaylist(true), 2);
    EXPECT_EQ(readAll(file), playlistBytes({a, b, c}));
    // The store afterwards lists the whole playlist, not the search rows.
    EXPECT_EQ(store.paths(), (QStringList{a, b, c}));
}

TEST_F(PlaylistFileTest, CraftedPathsReadBackExactlyOrAreRefused) {
    // Each written alone and together with a plain neighbour, which must stay as it is.
    const QString plain = dir + QStringLiteral("plain.mp3");
    touch(plain);
    // Tag-like text, a leading or trailing blank, and a folder-like blank segment must all come
    // back unchanged.
    const QStringList kept = {
        dir + QStringLiteral("a</entry>.mp3"),
        dir + QStringLiteral("b.mp3</entry>"),
        dir + QStringLiteral("a</m/b.mp3"),
        dir + QStringLiteral("a</entry name=\"1\">c.mp3"),
        dir + QStringLiteral("<entry name=\"0\">d.mp3"),
        dir + QStringLiteral(" leading blank.mp3"),
        dir + QStringLiteral("trailing blank.mp3 "),
        dir + QStringLiteral(" /x.mp3"),
        // Windows-1252 bytes of these would read back as UTF-8 "\u00e4".
        dir + QStringLiteral("\u00c3\u00a4.mp3"),
    };
    for (const QString& p : kept) {
        SCOPED_TRACE(p.toStdString());
        touch(p);
        const QString file = dir + QStringLiteral("list.vsk");
        ASSERT_TRUE(Listespeichern(file, {p, plain}));
        // The plain neighbour is saved after each crafted path, so a path that leaked into the
        // next entry would alter it.
        EXPECT_EQ(readPlaylist(file).accepted, (QStringList{p, plain}));
        ASSERT_TRUE(store.loadCommand(file));
        EXPECT_EQ(store.paths(), (QStringList{p, plain}));
    }

    // Line breaks would split an entry over lines, and NUL or a lone high surrogate cannot be
    // encoded. The first path would even forge an entry numbered 1.
    const QStringList refused = {
        dir + QStringLiteral("x.mp3\r\n<entry name=\"1\">") + plain + QStringLiteral("</entry>"),
        dir + QStringLiteral("line\nbreak.mp3"),
        dir + QStringLiteral("carriage\rreturn.mp3"),
        dir + QStringLiteral("nul") + QChar(0) + QStringLiteral(".mp3"),
        dir + QChar(0xD800) + QStringLiteral(".mp3"),
    };
    for (const QString& p : refused) {
        SCOPED_TRACE(p.toStdString());
        const QString file = dir + QStringLiteral("refused.vsk");
        QString error;
        // The plain path comes first, yet nothing is written: the call fails, its error names the
        // bad path, and no file exists afterwards.
        EXPECT_FALSE(Listespeichern(file, {plain, p}, &error));
        EXPECT_TRUE(error.contains(p)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
    // The store names the playlist file in its message; so does the insert command.
    ui.messages.clear();
    model.clear();
    model.append(rowForPath(dir + QStringLiteral("new\nline.mp3"), QStringLiteral("1")));
    const QString file = dir + QStringLiteral("store.vsk");
    EXPECT_FALSE(store.Listespeichern(file));
    ASSERT_EQ(ui.messages.size(), 1);
    // The message begins with the playlist file's path and a newline.
    EXPECT_TRUE(ui.messages[0].startsWith(file + QLatin1Char('\n')));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PlaylistFileTest, RenameRebuildsTheEntryAroundTheNewName) {
    const QString file = dir + QStringLiteral("p.vsk");
    // The old name also occurs in the tags and the folder; only the name changes.
    const QStringList paths = {QStringLiteral("/m/a"), QStringLiteral("/0/0"),
                               QStringLiteral("/e/entry")};
    ASSERT_TRUE(Listespeichern(file, paths));
    // "0" also occurs as the folder and in the tag name="0", and "entry" as the tag name, but only
    // the last path component is replaced.
    EXPECT_EQ(PlayListeÄndern(file, QStringLiteral("0"), QStringLiteral("1")), ReadStatus::Ok);
    EXPECT_EQ(PlayListeÄndern(file, QStringLiteral("entry"), QStringLiteral("x")), ReadStatus::Ok);
    EXPECT_EQ(readAll(file),
              playlistBytes({paths[0], QStringLiteral("/0/1"), QStringLiteral("/e/x")}));
    // A name the file cannot hold is not written.
    const QByteArray before = readAll(file);
    // A new name with a line break gives ReadError and leaves the file unchanged.
    EXPECT_EQ(PlayListeÄndern(file, QStringLiteral("a"), QStringLiteral("a\nb")),
              ReadStatus::ReadError);
    EXPECT_EQ(readAll(file), before);
}

TEST_F(PlaylistFileTest, HugeFilesAreRefusedWithoutReadingThemWhole) {
    // The empty list cut before its last "</", which leaves the three header lines without the
    // closing tag.
    const QByteArray header = playlistBytes({}).left(playlistBytes({}).lastIndexOf("</"));
    struct Case {
        const char* name;
        QByteArray bytes;
        ReadStatus status;
    };
    const Case cases[] = {
        // Fails on its header before the rest is read.
        {"newlines.vsk", QByteArray(kMaxBytes, '\n'), ReadStatus::BadHeader},
        // A good header, then millions of empty lines: more than any list we write.
        {"lines.vsk", header + QByteArray(kMaxBytes - header.size(), '\n'), ReadStatus::ReadError},
        // One byte over the size limit.
        {"big.vsk", header + QByteArray(kMaxBytes + 1 - header.size(), 'x'), ReadStatus::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = dir + QLatin1String(c.name);
        ASSERT_TRUE(testsupport::writeFile(p, c.bytes));
        // Each case is checked at all three levels: raw lines, playlist reading and the store's
        // load command.
        EXPECT_EQ(readLines(p).status, c.status);
        EXPECT_EQ(readPlaylist(p).status, c.status);
        EXPECT_FALSE(store.loadCommand(p));
        QFile::remove(p);
    }
    // Just under both limits the list still loads.
    const QString ok = dir + QStringLiteral("ok.vsk");
    // Three header lines, kMaxLines - 4 blank lines and one closing line; entryLines counts only
    // the blank lines between header and closing line.
    ASSERT_TRUE(testsupport::writeFile(ok, header + QByteArray(kMaxLines - 4, '\n') + "</x>\r\n"));
    const LoadResult r = readPlaylist(ok);
    EXPECT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(r.entryLines, kMaxLines - 4);
}

TEST_F(PlaylistFileTest, FifosAndDevicesAreReadErrorsAtOnce) {
    const QString fifo = dir + QStringLiteral("fifo.vsk");
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    Language = 2;
    for (const QString& p : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom")}) {
        SCOPED_TRACE(p.toStdString());
        ui.messages.clear();
        bool loaded = true;
        // A fifo with no writer, and endless devices, could stall a plain read; returnsWithin
        // bounds the load and fails if it does not come back within 5000.
        EXPECT_TRUE(testsupport::returnsWithin(5000, fifo, [&] { loaded = store.loadCommand(p); }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(ui.messages,
                  QStringList{"I have found the Playlist\n" + p + "\n, but can't load it"});
        EXPECT_EQ(readLines(p).status, ReadStatus::ReadError);
    }
    // A folder is no playlist file either; it is reported as missing, as before.
    EXPECT_EQ(readLines(dir).status, ReadStatus::Missing);
}
