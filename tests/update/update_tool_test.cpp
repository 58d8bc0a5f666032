// vaskelo-tool update-check end to end against a local HTTP server: the JSON it prints, and
// its download under a full disk, failing syncs and closes and kills at every step, after
// which the release file is whole or absent and no temporary file outlives the next run.
#include "base/Version.h"
#include "support/FaultInjection.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::HttpRoute;
using testsupport::LocalHttpServer;

// Output that is not a JSON object yields an empty object, so the checks below then read empty
// strings and false.
QJsonObject json(const QByteArray& out) {
    return QJsonDocument::fromJson(out).object();
}

// 700 KiB of bytes that depend on their position, so a partial or misordered file cannot equal
// this one.
QByteArray releaseBytes() {
    QByteArray b(700 * 1024, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 13 + i / 509) & 0xff);
    return b;
}

TEST(UpdateTool, printsOnlineOwnAndNewer) {
    LocalHttpServer server;
    const QString own = programVersion();
    server.route("/same", HttpRoute("<p>Vers: " + own.toUtf8() + "<br>"));
    server.route("/newer", HttpRoute("<p>Vers: 4.10<br>"));
    server.route("/nomarker", HttpRoute("<p>nothing</p>"));
    struct Case {
        const char* path;
        const char* online; // nullptr: the own version
        bool newer;
    } cases[] = {
        {"/same", nullptr, false},
        {"/newer", "4.10", true},
        {"/nomarker", "0.0.0.0", false},
    };
    for (const Case& c : cases) {
        const auto r = testsupport::run(testsupport::toolPath(),
                                        {QStringLiteral("update-check"), QStringLiteral("--url"),
                                         server.url(QString::fromUtf8(c.path))});
        ASSERT_EQ(r.exitCode, 0) << c.path << r.err.toStdString();
        const QJsonObject o = json(r.out);
        EXPECT_EQ(o.value(QStringLiteral("online")).toString(),
                  c.online ? QString::fromUtf8(c.online) : own);
        EXPECT_EQ(o.value(QStringLiteral("own")).toString(), own);
        EXPECT_EQ(o.value(QStringLiteral("newer")).toBool(), c.newer) << c.path;
    }
    // A 404 page and a server that is gone are errors with their cause, not "no update".
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();
    // Both the 404 and the refused connection must exit 1 with a cause on stderr.
    for (const QString& url : {server.url(QStringLiteral("/missing")), dead}) {
        const auto r = testsupport::run(testsupport::toolPath(), {QStringLiteral("update-check"),
                                                                  QStringLiteral("--url"), url});
        EXPECT_EQ(r.exitCode, 1) << url.toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }
}

// The page names the release file, and the release is served under /downloads/ on the same server,
// where the tool looks for it when no other base is given.
class UpdateToolDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        server_.route("/version.html",
                      HttpRoute("Vers: 4.10<br>Linux: vaskelo_4.10_amd64.deb<br>"));
        server_.route("/downloads/vaskelo_4.10_amd64.deb", HttpRoute(body_));
        args_ = {QStringLiteral("update-check"),
                 QStringLiteral("--url"),
                 server_.url(QStringLiteral("/version.html")),
                 QStringLiteral("--download"),
                 QStringLiteral("--to"),
                 dir_.path()};
        target_ = dir_.filePath(QStringLiteral("vaskelo_4.10_amd64.deb"));
    }
    // Every file in the folder except the release file counts as stray, such as a leftover
    // temporary file.
    QStringList stray() const {
        return testsupport::strayFiles(dir_.path(), {QFileInfo(target_).fileName()});
    }

    QTemporaryDir dir_;
    LocalHttpServer server_;
    QByteArray body_ = releaseBytes();
    QStringList args_;
    QString target_;
};

TEST_F(UpdateToolDownload, savesTheReleaseFile) {
    const auto r = testsupport::run(testsupport::toolPath(), args_);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(json(r.out).value(QStringLiteral("downloaded")).toString(),
              dir_.path() + QStringLiteral("/vaskelo_4.10_amd64.deb"));
    EXPECT_EQ(testsupport::readFile(target_), body_);
    EXPECT_TRUE(stray().isEmpty()) << stray().join(u' ').toStdString();
}

// A clean run first records how much is written, and the fault points are derived from those
// counts. Each fault run then starts without a target.
TEST_F(UpdateToolDownload, faultsLeaveTheWholeFileOrNothing) {
    testsupport::WriteCounts clean;
    const auto first = testsupport::runWithFault(testsupport::toolPath(), args_, {}, &clean);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The clean run must have written at least the whole body.
    ASSERT_GT(clean.bytes, body_.size() - 1);
    for (const testsupport::Fault& f : testsupport::failurePoints(clean)) {
        QFile::remove(target_);
        const auto r = testsupport::runWithFault(testsupport::toolPath(), args_, f);
        const bool killed =
            f.kind == testsupport::Fault::KillAt || f.kind == testsupport::Fault::KillAfterBytes;
        const QByteArray left = testsupport::readFile(target_);
        // A killed run may leave a temporary file, which the next run has to clear. A failed write
        // must instead exit 1 with "cannot write", leaving neither the target nor any stray file.
        if (killed) {
            // Killed after the rename the file is whole; before it there is none.
            EXPECT_TRUE(!QFileInfo::exists(target_) || left == body_) << f.describe().toStdString();
        } else {
            EXPECT_EQ(r.exitCode, 1) << f.describe().toStdString();
            EXPECT_FALSE(QFileInfo::exists(target_)) << f.describe().toStdString();
            EXPECT_TRUE(r.err.contains("cannot write")) << r.err.toStdString();
            EXPECT_TRUE(stray().isEmpty())
                << f.describe().toStdString() << ": " << stray().join(u' ').toStdString();
        }
        // The next run after any failure completes and clears what a kill left.
        ASSERT_EQ(testsupport::run(testsupport::toolPath(), args_).exitCode, 0);
        EXPECT_EQ(testsupport::readFile(target_), body_);
        EXPECT_TRUE(stray().isEmpty())
            << f.describe().toStdString() << ": " << stray().join(u' ').toStdString();
    }
}

} // namespace
