// The update check and download against a local HTTP server: the page's version and release
// file, the comparison, errors, time-outs and cancel, and that a download leaves either the
// whole file or nothing at all.
#include "base/Texts.h"
#include "base/Version.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "update/UpdateDownload.h"
#include "update/UpdatePage.h"
#include "update/VersionCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::HttpRoute;
using testsupport::LocalHttpServer;
using update::CheckResult;

// Creates the one QCoreApplication on first call and returns the same one on every later call;
// argc and argv are static because Qt keeps referring to them for the application's lifetime, and
// the object is never deleted, so every test in the process shares it.
QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "update-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return a;
}

// Fills a buffer with bytes that depend on their position, so a chunk written twice, dropped or
// shifted fails the byte comparison. The i / 251 term changes the step every 251 bytes: byte 1 is
// 7, while byte 251 is (1757 + 1) & 0xff = 222.
QByteArray pattern(int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

class UpdateTest : public ::testing::Test {
protected:
    // Networking and timers below need the application. Language 1 selects the text set in which
    // the expected messages of these tests are written.
    void SetUp() override {
        app();
        Language = 1;
        ASSERT_TRUE(dir_.isValid());
    }
    // Hidden files are listed too, so a leftover temporary file shows up even if its name starts
    // with a dot.
    QStringList folderFiles() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A fresh folder for each test, removed with the fixture.
    QTemporaryDir dir_;
};

TEST(UpdatePage, versionBetweenMarkerAndLineBreak) {
    struct Case {
        const char* html;
        const char* version;
    } cases[] = {
        {"<p>Vers: 4.2.0.7<br>", "4.2.0.7"},
        {"<html><body>Vaskelo\nVers:4.10 <br/>Vers: 9.9<br></body>", "4.10"},
        {"<p>Vers: 1.2.3.4<BR>", "1.2.3.4"},
        {"<p>Version 4.2.0.7<br>", "0.0.0.0"}, // no marker
        {"<p>Vers: 4.2.0.7</p>", "0.0.0.0"},   // no line break after it
        {"", "0.0.0.0"},
    };
    // The page itself is printed on a mismatch, so the failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(update::ExtractVersionFromHTML(QString::fromUtf8(c.html)),
                  QString::fromUtf8(c.version))
            << c.html;
}

// The name comes from the "Linux:" line. Among these rows, only plain names ending in .deb or
// .tar.gz pass. A path, a leading dot, another extension, a space, a .tmp ending or an empty name
// gives an empty result. If the page names no file, a default name is built from the version.
TEST(UpdatePage, releaseFileNameIsAPlainArchiveName) {
    struct Case {
        const char* html;
        const char* name; // empty: refused
    } cases[] = {
        {"Vers: 4.10<br>Linux: vaskelo_4.10_amd64.deb<br>", "vaskelo_4.10_amd64.deb"},
        {"Vers: 4.10<br>Linux: vaskelo-4.10-linux.tar.gz<br>", "vaskelo-4.10-linux.tar.gz"},
        {"Vers: 4.10<br>", "vaskelo_4.10_amd64.deb"}, // the page names none
        {"Vers: 4.10<br>Linux: ../../.bashrc<br>", ""},
        {"Vers: 4.10<br>Linux: /usr/bin/vaskelo.deb<br>", ""},
        {"Vers: 4.10<br>Linux: .hidden.deb<br>", ""},
        {"Vers: 4.10<br>Linux: Setup_Vaskelo.exe<br>", ""},
        {"Vers: 4.10<br>Linux: run me.deb<br>", ""},
        {"Vers: 4.10<br>Linux: x.deb.tmp<br>", ""},
        {"Vers: 4.10<br>Linux: <br>", ""},
        {"Vers: 1/../../x<br>", ""}, // the version makes the default name
    };
    // The version is extracted first because the default name is derived from it. The last row
    // shows that a version holding slashes makes a default name that is refused in the same way.
    for (const Case& c : cases) {
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(update::releaseFileName(html, update::ExtractVersionFromHTML(html)),
                  QString::fromUtf8(c.name))
            << c.html;
    }
}

TEST(UpdatePage, versionsCompareByNumber) {
    struct Case {
        const char* online;
        const char* own;
        bool newer;
    } cases[] = {
        {"4.10", "4.9.0.0", true}, {"4.2.0.7", "4.2.0.7", false}, {"4.2.0.7", "4.2.0.8", false},
        {"5", "4.99.99.99", true}, {"0.0.0.0", "0.0.0.0", false},
    };
    for (const Case& c : cases) {
        // The outcome is set to Found explicitly because the comparison is made on a found result.
        CheckResult r;
        r.outcome = CheckResult::Found;
        r.version = QString::fromUtf8(c.online);
        EXPECT_EQ(r.isNewerThan(QString::fromUtf8(c.own)), c.newer) << c.online << " " << c.own;
    }
}

// Without a base address, the page's path is dropped and the file is looked for under /downloads/
// on the page's own host. With a base, the name is appended to it after a slash.
TEST(UpdatePage, releaseComesFromDownloadsOnThePagesServer) {
    const QUrl page(QStringLiteral("https://example.org/vaskelo/version.html"));
    EXPECT_EQ(update::releaseUrl(page, QString(), QStringLiteral("v.deb")).toString(),
              QStringLiteral("https://example.org/downloads/v.deb"));
    EXPECT_EQ(update::releaseUrl(page, QStringLiteral("https://mirror.example.net/rel"),
                                 QStringLiteral("v.deb"))
                  .toString(),
              QStringLiteral("https://mirror.example.net/rel/v.deb"));
}

TEST(UpdatePage, progressTexts) {
    // Set here because a plain TEST does not run the fixture's SetUp.
    Language = 1;
    // A total of -1 means the length is unknown: the percent is then -1 and the text shows only
    // the amount received. 1572864 bytes are 1.5 MB of 3.0 MB, which is 50%. 3145727 of 3145728
    // stays at 99%. Receiving more than the total caps the percent at 100, while the amount still
    // shows 3.8 MB (4000000 / 1048576).
    struct Case {
        qint64 received, total;
        int percent;
        const char* text;
    } cases[] = {
        {0, -1, -1, "0.0 MB geladen..."},
        {5 * 1048576 / 2, -1, -1, "2.5 MB geladen..."},
        {1572864, 3145728, 50, "1.5 MB / 3.0 MB (50%)"},
        {3145727, 3145728, 99, "3.0 MB / 3.0 MB (99%)"}, // truncated, never rounded up
        {4000000, 3145728, 100, "3.8 MB / 3.0 MB (100%)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(update::downloadPercent(c.received, c.total), c.percent) << c.received;
        EXPECT_EQ(update::downloadStatusText(c.received, c.total), QString::fromUtf8(c.text));
    }
}

// A page holding the program's own version is found but not newer. A redirect is followed. A page
// without the marker, even one of binary bytes, is NoVersion rather than Failed. A path with no
// route gives a 404 failure, and a page 10 bytes over kMaxPageBytes fails as too large.
TEST_F(UpdateTest, checkReadsThePage) {
    LocalHttpServer server;
    const QString own = programVersion();
    server.route("/same", HttpRoute("<p>Vers: " + own.toUtf8() + "<br>"));
    server.route("/newer", HttpRoute("<p>Vers: 4.10<br>Linux: vaskelo_4.10_amd64.deb<br>"));
    server.route("/nomarker", HttpRoute("<p>no version here</p>"));
    server.route("/moved", HttpRoute().redirectTo("/newer"));
    // Wrong content under the page's name: bytes that are no text at all.
    QByteArray binary(4096, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 31);
    server.route("/binary", HttpRoute(binary));
    server.route("/huge", HttpRoute(QByteArray(update::VersionCheck::kMaxPageBytes + 10, 'x')));
    struct Case {
        const char* path;
        CheckResult::Outcome outcome;
        const char* version;
        bool newer;
        const char* error; // a piece of the message
    } cases[] = {
        {"/same", CheckResult::Found, nullptr, false, ""},
        {"/newer", CheckResult::Found, "4.10", true, ""},
        {"/moved", CheckResult::Found, "4.10", true, ""},
        {"/nomarker", CheckResult::NoVersion, "0.0.0.0", false, ""},
        {"/binary", CheckResult::NoVersion, "0.0.0.0", false, ""},
        {"/missing", CheckResult::Failed, "0.0.0.0", false, "HTTP 404 Not Found"},
        {"/huge", CheckResult::Failed, "0.0.0.0", false, "zu groß"},
    };
    for (const Case& c : cases) {
        // checkNow runs the check to its end before returning, using its default time limits.
        const CheckResult r = update::checkNow(QUrl(server.url(QString::fromUtf8(c.path))));
        EXPECT_EQ(r.outcome, c.outcome) << c.path << " " << r.error.toStdString();
        EXPECT_EQ(r.version, c.version ? QString::fromUtf8(c.version) : own) << c.path;
        EXPECT_EQ(r.isNewerThan(own), c.newer) << c.path;
        // An empty piece is contained in any message, so this check only has force on the failing
        // rows.
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
    }
    // On the newer page the release name is read from its "Linux:" line.
    EXPECT_EQ(update::checkNow(QUrl(server.url(QStringLiteral("/newer")))).fileName,
              QStringLiteral("vaskelo_4.10_amd64.deb"));
}

// Both limits are 300 ms, far below the 30 s delay of /late. /stalls sends 3 bytes and then goes
// silent, so a stall after the reply has begun must also end the check as TimedOut.
TEST_F(UpdateTest, deadOrSlowServerEndsTheCheck) {
    LocalHttpServer server;
    server.route("/late", HttpRoute("<p>Vers: 4.10<br>").late(30000));
    server.route("/stalls", HttpRoute("<p>Vers: 4.10<br>").stallingAfter(3));
    const update::Timeouts quick{300, 300};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(update::checkNow(QUrl(server.url(QStringLiteral("/late"))), quick).outcome,
              CheckResult::TimedOut);
    EXPECT_EQ(update::checkNow(QUrl(server.url(QStringLiteral("/stalls"))), quick).outcome,
              CheckResult::TimedOut);
    // Nothing listens on this port once the probe is gone.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QUrl dead(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
    probe.close();
    const CheckResult r = update::checkNow(dead, quick);
    EXPECT_EQ(r.outcome, CheckResult::Failed);
    EXPECT_FALSE(r.error.isEmpty());
    // Escape in the window cancels; here the cancel comes while the server is silent.
    update::VersionCheck check;
    CheckResult cancelled;
    bool done = false;
    QObject::connect(&check, &update::VersionCheck::finished, [&](const CheckResult& res) {
        cancelled = res;
        done = true;
    });
    check.start(QUrl(server.url(QStringLiteral("/late"))));
    QTimer::singleShot(100, [&] { check.cancel(); });
    // Runs the event loop until the flag is set, for at most 5000 ms.
    ASSERT_TRUE(testsupport::runUntil([&] { return done; }, 5000));
    EXPECT_EQ(cancelled.outcome, CheckResult::Cancelled);
    // The whole test staying under 10 s shows that no step waited for the 30 s reply.
    EXPECT_LT(clock.elapsed(), 10000);
}

// The body is 3 MiB + 17 bytes, so it does not end on a round size. One route leaves out the
// length. One claims the full length but sends only 100000 bytes. One goes silent after 200000
// bytes.
TEST_F(UpdateTest, downloadSavesTheWholeFileOrNothing) {
    LocalHttpServer server;
    const QByteArray body = pattern(3 * 1024 * 1024 + 17);
    server.route("/with-length", HttpRoute(body));
    server.route("/without-length", HttpRoute(body).noLength());
    server.route("/cut-off", HttpRoute(body.left(100000)).claiming(body.size()));
    server.route("/stalls", HttpRoute(body).stallingAfter(200000));
    struct Case {
        const char* path;
        bool ok;
        const char* message; // a piece of it
    } cases[] = {
        {"/with-length", true, "Fertig. Datei im Download-Ordner gespeichert."},
        {"/without-length", true, "Fertig."},
        {"/missing", false, "Fehler: Download fehlgeschlagen (HTTP 404 Not Found)"},
        {"/cut-off", false, "Fehler: Die Übertragung brach nach 100000 von"},
        {"/stalls", false, "Fehler: Zeitüberschreitung"},
    };
    for (const Case& c : cases) {
        // An earlier file of the same name is replaced; an old temporary file goes.
        const QString target = dir_.filePath(QStringLiteral("vaskelo_4.10_amd64.deb"));
        // Each round starts with an old target and a stale temporary file. A success must replace
        // the old target. A failure must leave "old" in place. In every case the folder afterwards
        // holds only the target, so the stale .tmp is gone as well.
        ASSERT_TRUE(testsupport::writeFile(target, "old"));
        ASSERT_TRUE(testsupport::writeFile(target + QStringLiteral(".tmp"), "stale"));
        update::UpdateDownload d;
        // Short limits, so the /stalls row ends by time-out within the 20 s wait.
        d.setTimeouts({2000, 500});
        qint64 lastReceived = -1, lastTotal = 0;
        QObject::connect(&d, &update::UpdateDownload::progress, [&](qint64 r, qint64 t) {
            lastReceived = r;
            lastTotal = t;
        });
        bool done = false, ok = false;
        QString message;
        QObject::connect(&d, &update::UpdateDownload::finished, [&](bool o, const QString& m) {
            done = true;
            ok = o;
            message = m;
        });
        d.start(QUrl(server.url(QString::fromUtf8(c.path))), dir_.path(),
                QStringLiteral("vaskelo_4.10_amd64.deb"));
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }, 20000)) << c.path;
        EXPECT_EQ(ok, c.ok) << c.path << " " << message.toStdString();
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
        EXPECT_EQ(testsupport::readFile(target), c.ok ? body : QByteArray("old")) << c.path;
        EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("vaskelo_4.10_amd64.deb")}) << c.path;
        if (c.ok) {
            // The last progress report carries the whole size. The total is the size only when the
            // server sent a length, and -1 otherwise.
            EXPECT_EQ(lastReceived, body.size()) << c.path;
            EXPECT_EQ(lastTotal, QByteArray(c.path) == "/with-length" ? body.size() : -1);
        }
    }
}

TEST_F(UpdateTest, cancelDuringDownloadLeavesNothing) {
    LocalHttpServer server;
    // 400000 bytes that stop after 100000, so the cancel always comes before the end.
    server.route("/stalls", HttpRoute(pattern(400000)).stallingAfter(100000));
    update::UpdateDownload d;
    bool done = false, ok = true;
    QString message;
    // The cancel is issued from inside the first progress report that has data.
    QObject::connect(&d, &update::UpdateDownload::progress, [&](qint64 r, qint64) {
        if (r > 0)
            d.cancel();
    });
    QObject::connect(&d, &update::UpdateDownload::finished, [&](bool o, const QString& m) {
        done = true;
        ok = o;
        message = m;
    });
    d.start(QUrl(server.url(QStringLiteral("/stalls"))), dir_.filePath(QStringLiteral("new")),
            QStringLiteral("v.deb"));
    ASSERT_TRUE(testsupport::runUntil([&] { return done; }, 10000));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(d.wasCancelled());
    EXPECT_EQ(message, QStringLiteral("Fehler: Download abgebrochen."));
    // The target folder does not exist beforehand; whether or not the download creates it, no file
    // may be left in it.
    EXPECT_TRUE(QDir(dir_.filePath(QStringLiteral("new")))
                    .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// A directory, a named pipe and a symlink to another file are placed under the release name in
// turn. Each must be refused with a "Fehler: " message before any request is made, and the
// symlink's target must keep its content.
TEST_F(UpdateTest, onlyARegularFileIsReplaced) {
    LocalHttpServer server;
    server.route("/file", HttpRoute("data"));
    const QString target = dir_.filePath(QStringLiteral("v.deb"));
    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(testsupport::writeFile(elsewhere, "keep"));
    // What may lie under the release file's name: each is refused before anything is fetched,
    // so a pipe cannot stall the window and a link cannot redirect the download.
    const std::function<bool()> makers[] = {
        [&] { return QDir(dir_.path()).mkdir(QStringLiteral("v.deb")); },
        [&] { return ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0; },
        [&] { return QFile::link(elsewhere, target); },
    };
    for (const auto& make : makers) {
        ASSERT_TRUE(make());
        QString error;
        EXPECT_FALSE(update::downloadNow(QUrl(server.url(QStringLiteral("/file"))), dir_.path(),
                                         QStringLiteral("v.deb"), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Fehler: "))) << error.toStdString();
        // The request count is cumulative, so it staying 0 covers all three cases.
        EXPECT_EQ(server.requests(), 0);
        EXPECT_EQ(testsupport::readFile(elsewhere), QByteArray("keep"));
        // The rmdir removes the directory case. QFile::remove then removes the pipe or the link
        // itself, not the file the link points to.
        QDir(dir_.path()).rmdir(QStringLiteral("v.deb"));
        QFile::remove(target);
    }
}

} // namespace
