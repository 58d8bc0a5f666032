// vaskelo-tool cuts export and cuts sort end to end: cuts stored through the tool are cut
// out, joined and saved singly, with one JSON line per file; bad input is refused with the
// source unchanged; full disks and kills never leave a partial result; SIGTERM cancels.
#include "../audio/AudioFixtures.h"
#include "CutFixtures.h"
#include "support/BatchSupport.h"
#include "support/FaultInjection.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace cutfixtures;

namespace {

struct ToolCutExportTest : ::testing::Test {
    testsupport::ScratchHome home;
    QString file, db, out;

    void SetUp() override {
        file = home.path() + QStringLiteral("Take \"1\".wav");
        db = home.path() + QStringLiteral("cuts.db");
        out = home.path() + QStringLiteral("out/");
        ASSERT_TRUE(makeNoise(file, 20));
    }
    testsupport::RunResult tool(QStringList args) {
        args << QStringLiteral("--db") << db;
        return fixtures::run(testsupport::toolPath(), args);
    }
    void addCut(const QString& path, const char* from, const char* to) {
        ASSERT_EQ(tool({"cuts", "add", path, from, to}).exitCode, 0);
    }
    QStringList leftovers() {
        return QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(ToolCutExportTest, RemoveMergeAndSingles) {
    // Numbers out of time order: cut 1 lies after cut 2.
    addCut(file, "12", "14");
    addCut(file, "2", "4");

    auto r = tool({"cuts", "export", file, "--remove", "--to", out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    auto lines = testsupport::jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]["target"].toString(), out + QStringLiteral("Take \"1\"-cut.wav"));
    EXPECT_TRUE(lines[0]["ok"].toBool());
    EXPECT_NEAR(lines[0]["seconds"].toDouble(), 16, 0.03);
    const auto src = decodeMono(file);
    const auto cut = decodeMono(lines[0]["target"].toString());
    for (auto [at, from] : {std::pair{1.0, 1.0}, {2.5, 4.5}, {13.0, 17.0}, {15.5, 19.5}}) {
        const Match m = locate(src, cut, at, from);
        EXPECT_GT(m.correlation, 0.95) << at;
        EXPECT_NEAR(m.sourceSec, from, 0.002) << at;
    }

    r = tool({"cuts", "export", file, "--merge", "--to", out});
    ASSERT_EQ(r.exitCode, 0);
    lines = testsupport::jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_NEAR(lines[0]["seconds"].toDouble(), 4, 0.03);
    const auto merged = decodeMono(lines[0]["target"].toString());
    EXPECT_NEAR(locate(src, merged, 0.5, 12.5).sourceSec, 12.5, 0.002); // cut 1 first

    r = tool({"cuts", "export", file, "--singles", "--to", out});
    ASSERT_EQ(r.exitCode, 0);
    lines = testsupport::jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]["cut"].toInt(), 1);
    EXPECT_EQ(lines[1]["target"].toString(), out + QStringLiteral("Take \"1\"-SingleCut2.wav"));
    EXPECT_NEAR(lines[1]["seconds"].toDouble(), 2, 0.03);

    // Sorting renumbers in time order; the merge then follows the new numbers.
    r = tool({"cuts", "sort", file});
    ASSERT_EQ(r.exitCode, 0);
    const QJsonArray cuts = QJsonDocument::fromJson(r.out).object()["cuts"].toArray();
    ASSERT_EQ(cuts.size(), 2);
    EXPECT_EQ(cuts[0].toObject()["number"].toInt(), 1);
    EXPECT_NEAR(cuts[0].toObject()["start_seconds"].toDouble(), 2, 1e-9);
    ASSERT_EQ(tool({"cuts", "sort", file, "--order", "2,1"}).exitCode, 0);
    EXPECT_EQ(tool({"cuts", "sort", file, "--order", "1,3"}).exitCode, 1);
    EXPECT_EQ(tool({"cuts", "sort", file, "--order", "1,x"}).exitCode, 2);
}

TEST_F(ToolCutExportTest, BadInputIsRefused) {
    const QString fifo = home.path() + QStringLiteral("pipe.wav");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = home.path() + QStringLiteral("text.mp3");
    ASSERT_TRUE(testsupport::writeFile(text, QByteArray("words, not sound\n").repeated(400)));
    const QString m4a = home.path() + QStringLiteral("x.m4a");
    ASSERT_TRUE(makeNoise(m4a, 2));
    const QString bare = home.path() + QStringLiteral("bare.wav");
    ASSERT_TRUE(makeNoise(bare, 2));
    // A truncated file keeps what is there: its cut beyond the new end is clamped.
    const QString cutShort = home.path() + QStringLiteral("short.wav");
    ASSERT_TRUE(makeNoise(cutShort, 6));
    addCut(cutShort, "1", "5");
    QByteArray bytes = testsupport::readFile(cutShort);
    ASSERT_TRUE(testsupport::writeFile(cutShort, bytes.left(bytes.size() / 2)));

    struct Case {
        QStringList args;
        int exit;
    } cases[] = {
        {{"cuts", "export", file}, 2},
        {{"cuts", "export", file, "--remove", "--merge"}, 2},
        {{"cuts", "export", bare, "--remove", "--to", out}, 1}, // no cuts stored
        {{"cuts", "export", fifo, "--remove", "--to", out}, 1},
        {{"cuts", "export", text, "--merge", "--to", out}, 1},
        {{"cuts", "export", m4a, "--singles", "--to", out}, 1},
        {{"cuts", "export", home.path() + "missing.wav", "--remove", "--to", out}, 1},
        {{"cuts", "export", file, "--remove", "--to", file + "/below"}, 1},
        {{"cuts", "sort", bare}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = tool(c.args);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
    const auto r = tool({"cuts", "export", cutShort, "--remove", "--to", out});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NEAR(testsupport::jsonLines(r.out)[0]["seconds"].toDouble(), 1, 0.03);
}

// A full disk or a kill at any point leaves either the complete result or none, and never a
// half file under the result's name; the source is never touched.
TEST_F(ToolCutExportTest, FullDiskAndKillsLeaveNoPartialResult) {
    const QString src = home.path() + QStringLiteral("short.wav");
    ASSERT_TRUE(makeNoise(src, 3));
    addCut(src, "1", "1.5");
    const QByteArray before = testsupport::fileSha256(src);
    const QStringList args = {"cuts", "export", src, "--remove", "--to", out, "--db", db};
    const QString target = out + QStringLiteral("short-cut.wav");
    testsupport::WriteCounts clean;
    auto r = testsupport::runWithFault(testsupport::toolPath(), args, {}, &clean);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(QFile::remove(target));
    int failures = 0;
    for (const testsupport::Fault& f : testsupport::failurePoints(clean)) {
        SCOPED_TRACE(f.describe().toStdString());
        r = testsupport::runWithFault(testsupport::toolPath(), args, f);
        if (QFile::exists(target)) {
            EXPECT_NEAR(probeSeconds(target), 2.5, 0.03);
            QFile::remove(target);
        }
        const bool killed =
            f.kind == testsupport::Fault::KillAt || f.kind == testsupport::Fault::KillAfterBytes;
        if (!killed && r.exitCode != 0) {
            ++failures;
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
        }
        EXPECT_EQ(testsupport::fileSha256(src), before);
        // A killed tool may leave its hidden file and the temporary folder for the next run.
        QDir(out).removeRecursively();
    }
    EXPECT_GE(failures, 3);
    // What a killed run left behind does not disturb the next one.
    ASSERT_TRUE(QDir().mkpath(out + "Temp"));
    ASSERT_TRUE(testsupport::writeFile(out + "Temp/part0.wav", "stale"));
    r = testsupport::runWithFault(testsupport::toolPath(), args, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NEAR(probeSeconds(target), 2.5, 0.03);
    EXPECT_EQ(leftovers(), QStringList{"short-cut.wav"});
}

// SIGTERM while ffmpeg joins the parts: the tool stops it and removes what it began.
TEST_F(ToolCutExportTest, TerminateCancels) {
    const QString src = home.path() + QStringLiteral("long.mp3");
    ASSERT_TRUE(makeNoise(src, 240, {"-c:a", "libmp3lame", "-b:a", "64k"}));
    addCut(src, "0", "230");
    QProcess p;
    p.start(testsupport::toolPath(), {"cuts", "export", src, "--merge", "--to", out, "--db", db});
    ASSERT_TRUE(p.waitForStarted());
    // The part run has begun once its file appears.
    ASSERT_TRUE(
        testsupport::runUntil([&] { return QFile::exists(out + "Temp/part0.mp3"); }, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("canceled"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}
