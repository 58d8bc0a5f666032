// The print flow without a window: what the print table hands to the report, the report file
// check with its messages, hostile report files, and the table's file being gone afterwards.
#include "base/Directories.h"
#include "base/Paths.h"
#include "base/Texts.h"
#include "playlist/PlaylistModel.h"
#include "print/PlaylistPrint.h"
#include "print/PrintTable.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using playlistprint::Outcome;

// Each test gets a scratch home, German texts and a fresh copy of the project's own portrait
// report file under AppPath's Reports folder.
class PrintFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        Language = 1;
        setupDirectories(home_.path());
        ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("Reports")));
        installTemplate();
    }

    void installTemplate() {
        const QString own =
            testsupport::sourceDir() + QStringLiteral("/resources/Reports/playlistehoch.fr3");
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(templateFile());
        ASSERT_TRUE(QFile::copy(own, templateFile()));
    }

    static QString templateFile() {
        return playlistprint::templatePath(playlistprint::kPortraitTemplate);
    }

    // Runs a print of rows; data gets what the report would show when it is shown.
    Outcome print(const QList<PlaylistRow>& rows, ReportData* data, QString* message,
                  const QString& title = QStringLiteral("/music/lists/mine.vsk")) {
        shown_ = false;
        return playlistprint::playlisteDrucken(
            playlistprint::kPortraitTemplate, title, rows,
            [&](const ReportData& d) {
                shown_ = true;
                // The table exists while the report reads it.
                EXPECT_TRUE(QFileInfo::exists(playlistprint::databasePath()));
                *data = d;
                return true;
            },
            message);
    }

    testsupport::ScratchHome home_;
    bool shown_ = false;
};

PlaylistRow row(const QString& folder, const QString& name) {
    PlaylistRow r;
    r.folder = folder;
    r.name = name;
    return r;
}

// Six rows whose text could break SQL built from strings, or an encoding narrower than Unicode.
TEST_F(PrintFlow, RecordsComeBackInListOrderWithTheirTextUntouched) {
    // Quotes, apostrophes, SQL and letters outside Latin-1 are values, never statement text.
    const QList<PlaylistRow> rows = {
        row(QStringLiteral("/m/Rock'n'Roll/"), QStringLiteral("Don't Stop.mp3")),
        row(QStringLiteral("/m/a/"), QStringLiteral("x'); drop table liste; --.mp3")),
        row(QStringLiteral("/m/Ärger/"), QStringLiteral("Привет мир.flac")),
        row(QStringLiteral("/m/b/"), QStringLiteral("Καλημέρα \"quoted\".ogg")),
        row(QStringLiteral(" /m/blanks/ "), QStringLiteral("  padded.mp3  ")),
        row(QStringLiteral("/m/cjk/"), QStringLiteral("音楽.wav")),
    };
    ReportData data;
    QString message;
    ASSERT_EQ(print(rows, &data, &message), Outcome::Shown) << message.toStdString();
    ASSERT_EQ(data.rows.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Ids are numbered from 1 in list order. Titles and folders come back trimmed, so "
        // /m/blanks/ " returns as "/m/blanks/". Every row carries the report title.
        EXPECT_EQ(data.rows[i].id, i + 1);
        EXPECT_EQ(data.rows[i].title, rows[i].name.trimmed());
        EXPECT_EQ(data.rows[i].folder, rows[i].folder.trimmed());
        EXPECT_EQ(data.rows[i].reportTitle, QStringLiteral("/music/lists/mine.vsk"));
    }
    EXPECT_EQ(data.layout.columns.size(), 3);
    EXPECT_EQ(data.layout.columns[0].heading, QStringLiteral("Nr "));
    EXPECT_EQ(data.layout.columns[1].heading, QStringLiteral("Titel"));
    EXPECT_EQ(data.layout.columns[2].heading, QStringLiteral("Verzeichnis"));
    // The table's file exists only while the report is shown and is deleted once the print
    // returns.
    EXPECT_FALSE(QFileInfo::exists(playlistprint::databasePath()));
}

TEST_F(PrintFlow, EmptyListStillShowsTheReportWithItsTitle) {
    ReportData data;
    QString message;
    ASSERT_EQ(print({}, &data, &message, QStringLiteral("keine Playliste vorhanden")),
              Outcome::Shown);
    EXPECT_TRUE(data.rows.isEmpty());
    EXPECT_EQ(data.reportTitle, QStringLiteral("keine Playliste vorhanden"));
}

// Without the report file, each language gets its own not-found message naming the file. The show
// step never runs and no table file is left.
TEST_F(PrintFlow, MissingReportFileNamesItAndPrintsNothing) {
    ASSERT_TRUE(QFile::remove(templateFile()));
    for (int lang : {1, 2}) {
        Language = lang;
        ReportData data;
        QString message;
        EXPECT_EQ(print({row(QStringLiteral("/m/"), QStringLiteral("a.mp3"))}, &data, &message),
                  Outcome::NoTemplate);
        EXPECT_FALSE(shown_);
        EXPECT_EQ(message, lang == 1 ? QStringLiteral("playlistehoch.fr3\n\n nicht gefunden")
                                     : QStringLiteral("playlistehoch.fr3\n\n not found"));
        EXPECT_FALSE(QFileInfo::exists(playlistprint::databasePath()));
    }
}

// One case per bad report file: a label and a maker that puts it at the given path and says
// whether that worked.
struct HostileTemplate {
    const char* name;
    std::function<bool(const QString& path)> make;
};

TEST_F(PrintFlow, HostileReportFilesAreRefusedWithoutBlocking) {
    const HostileTemplate cases[] = {
        {"folder", [](const QString& p) { return QDir().mkpath(p); }},
        {"fifo", [](const QString& p) { return testsupport::makeFifo(p); }},
        {"huge",
         [](const QString& p) {
             // A valid column line followed by 200000 bytes of filler.
             return testsupport::writeFile(p, "column=nr,Nr,12\n" + QByteArray(200000, '#'));
         }},
        {"pdf_bytes",
         [](const QString& p) {
             // The length 20 keeps the embedded zero bytes in the file.
             return testsupport::writeFile(p, QByteArray("%PDF-1.4\n\x00\x01\x02 binary", 20));
         }},
        {"empty", [](const QString& p) { return testsupport::writeFile(p, ""); }},
        {"no_column", [](const QString& p) { return testsupport::writeFile(p, "title=x\n"); }},
        {"unknown_field",
         [](const QString& p) { return testsupport::writeFile(p, "column=artist,A,10\n"); }},
        {"bad_width",
         [](const QString& p) { return testsupport::writeFile(p, "column=nr,Nr,wide\n"); }},
        {"footer_without_page",
         [](const QString& p) {
             return testsupport::writeFile(p, "column=nr,Nr,10\nfooter=Seite\n");
         }},
    };
    for (const HostileTemplate& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(templateFile());
        // Each case starts from a removed file, so a leftover from the case before cannot pass as
        // this one.
        ASSERT_TRUE(c.make(templateFile()));
        Outcome outcome = Outcome::Shown;
        QString message;
        ReportData data;
        const auto run = [&] {
            outcome = print({row(QStringLiteral("/m/"), QStringLiteral("a.mp3"))}, &data, &message);
        };
        // Opening a FIFO for reading blocks until a writer appears, so that case runs under a
        // 5-second limit instead of hanging the suite.
        if (QString::fromLatin1(c.name) == QLatin1String("fifo"))
            ASSERT_TRUE(testsupport::returnsWithin(5000, templateFile(), run));
        else
            run();
        EXPECT_EQ(outcome, Outcome::BadTemplate);
        EXPECT_FALSE(shown_);
        EXPECT_TRUE(message.contains(QStringLiteral("playlistehoch.fr3"))) << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(playlistprint::databasePath()));
        QFile::remove(templateFile());
        // Only one of these two calls removes anything: the first removes a file, the second the
        // folder case.
        QDir(templateFile()).removeRecursively();
    }
}

// A folder at the table's path makes the print fail with the German message. The folder is left
// where it is rather than removed.
TEST_F(PrintFlow, TableThatCannotBeMadeGivesTheMessageAndLeavesNoFile) {
    // A folder under the table's name cannot be opened as a database.
    ASSERT_TRUE(QDir().mkpath(playlistprint::databasePath()));
    ReportData data;
    QString message;
    EXPECT_EQ(print({row(QStringLiteral("/m/"), QStringLiteral("a.mp3"))}, &data, &message),
              Outcome::NoDatabase);
    EXPECT_FALSE(shown_);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Es konnte keine playliste.db erzeugt werden.")))
        << message.toStdString();
    EXPECT_TRUE(QFileInfo(playlistprint::databasePath()).isDir());
}

// A first print table is open with one row. A second print must fail with NoDatabase rather than
// add its row to that table or delete its file.
TEST_F(PrintFlow, SecondPrintWhileOneRunsFailsInsteadOfMixingRows) {
    PrintTable first(playlistprint::databasePath());
    ASSERT_TRUE(first.f_create_sqlite_playliste());
    ASSERT_TRUE(first.insertRows(QStringLiteral("one"),
                                 {row(QStringLiteral("/a/"), QStringLiteral("first.mp3"))}));
    ReportData data;
    QString message;
    EXPECT_EQ(print({row(QStringLiteral("/b/"), QStringLiteral("second.mp3"))}, &data, &message),
              Outcome::NoDatabase);
    // The running print still reads its own rows, and its file is not taken away.
    bool ok = false;
    const QList<PrintRow> mine = first.rows(&ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].title, QStringLiteral("first.mp3"));
    EXPECT_TRUE(QFileInfo::exists(playlistprint::databasePath()));
    // Only the owner's closeAndDelete removes the file.
    first.closeAndDelete();
    EXPECT_FALSE(QFileInfo::exists(playlistprint::databasePath()));
}

TEST_F(PrintFlow, LeftoverTableOfAKilledPrintIsRebuilt) {
    {
        // This table is left behind as if a print had been killed. The scope closes the database
        // before printing.
        SqliteDb stale;
        ASSERT_TRUE(stale.open(playlistprint::databasePath()));
        ASSERT_TRUE(
            stale.exec("CREATE TABLE liste (id integer, reporttitel text, titel text, "
                       "verzeichnis text); INSERT INTO liste VALUES (1,'old','old.mp3','/o/')"));
    }
    ReportData data;
    QString message;
    // Only the new row reaches the report, so the leftover table is replaced rather than appended
    // to.
    ASSERT_EQ(print({row(QStringLiteral("/n/"), QStringLiteral("new.mp3"))}, &data, &message),
              Outcome::Shown);
    ASSERT_EQ(data.rows.size(), 1);
    EXPECT_EQ(data.rows[0].title, QStringLiteral("new.mp3"));
    EXPECT_FALSE(QFileInfo::exists(playlistprint::databasePath()));
}

} // namespace

namespace {

TEST_F(PrintFlow, WrongThingsUnderTheTablesNameNeitherBlockNorStopThePrint) {
    const QString db = playlistprint::databasePath();
    // Bytes that are no database: replaced, and gone afterwards.
    ASSERT_TRUE(testsupport::writeFile(db, QByteArray(5000, 'z')));
    ReportData data;
    QString message;
    EXPECT_EQ(print({row(QStringLiteral("/m/"), QStringLiteral("a.mp3"))}, &data, &message),
              Outcome::Shown)
        << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(db));
    // A pipe: refused at once with the message, and left where it is.
    ASSERT_TRUE(testsupport::makeFifo(db));
    Outcome outcome = Outcome::Shown;
    // A FIFO at the table's path must be refused within 5 seconds with the database-failure text.
    // It stays in place, so the test removes it itself.
    ASSERT_TRUE(testsupport::returnsWithin(5000, db, [&] {
        outcome = print({row(QStringLiteral("/m/"), QStringLiteral("a.mp3"))}, &data, &message);
    }));
    EXPECT_EQ(outcome, Outcome::NoDatabase);
    EXPECT_TRUE(message.startsWith(tx(Tx::PrintDatabaseFailed))) << message.toStdString();
    QFile::remove(db);
}

} // namespace
