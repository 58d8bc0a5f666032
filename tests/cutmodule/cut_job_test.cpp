// The cut operations with the real ffmpeg on generated noise: lengths measured by ffprobe
// within 30 ms per part, and every part found again at the right second of the source by
// cross-correlation; merge in cut-number order; single files named after the source with the
// cuts that failed named; failures, awkward paths and cancel leave no output, no temporary
// folder and the source unchanged.
#include "CutFixtures.h"
#include "base/Texts.h"
#include "cutmodule/CutJob.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace cutfixtures;

namespace {

// One piece of a result: out[outStart, outStart + length) should be src[srcStart, ...).
struct Piece {
    double outStart, srcStart, length;
};

struct CutJobTest : ::testing::Test {
    // One five-minute MP3 shared by the tests that need a long title.
    static inline QTemporaryDir* shared = nullptr;
    static QString longMp3() { return shared->path() + QStringLiteral("/Song.MP3"); }
    static void SetUpTestSuite() {
        shared = new QTemporaryDir;
        ASSERT_TRUE(makeNoise(longMp3(), 300, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    testsupport::ScratchHome home;
    QString out;
    void SetUp() override {
        out = home.path() + QStringLiteral("out/");
        ASSERT_TRUE(QDir().mkpath(out));
    }
    CutRequest request(CutOperation op, const QString& source, QList<NumberedRange> cuts,
                       double total) {
        CutRequest r;
        r.op = op;
        r.source = source;
        r.cuts = cuts;
        r.totalSeconds = total;
        r.outputDir = out;
        r.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        return r;
    }
    // The result holds the pieces, in order, and nothing else. Its length is what ffmpeg
    // decodes (an MP3 container's duration also counts the encoder's padding); ffprobe reads
    // the codec and tags.
    static void expectPieces(const QString& source, const QString& result,
                             const QList<Piece>& pieces, double tolerance = 0.03,
                             double minCorrelation = 0.9) {
        double total = 0;
        for (const Piece& p : pieces)
            total += p.length;
        const auto src = decodeMono(source);
        const auto res = decodeMono(result);
        EXPECT_NEAR(double(res.size()) / kRate, total, tolerance * pieces.size())
            << result.toStdString();
        for (const Piece& p : pieces)
            for (double at : {0.5, p.length - 0.5}) {
                const Match m = locate(src, res, p.outStart + at, p.srcStart + at);
                EXPECT_GT(m.correlation, minCorrelation)
                    << "piece at " << p.outStart << " + " << at;
                EXPECT_NEAR(m.sourceSec, p.srcStart + at, tolerance)
                    << "piece at " << p.outStart << " + " << at;
            }
    }
    // Only the expected files in the output folder: no temporary folder, no hidden parts.
    void expectOnly(const QStringList& names) {
        QStringList have =
            QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList want = names;
        have.sort();
        want.sort();
        EXPECT_EQ(have, want) << have.join(QStringLiteral(", ")).toStdString();
    }
};

} // namespace

// Cuts [10, 20] and [100, 130] out of 300 s leave 0-10, 20-100 and 130-300.
TEST_F(CutJobTest, RemovesTwoCutsFromAFiveMinuteMp3) {
    const QByteArray before = testsupport::fileSha256(longMp3());
    CutJob job(request(CutOperation::Remove, longMp3(), {{1, {10, 20}}, {2, {100, 130}}}, 300));
    const CutResult r = job.run();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.outputs.size(), 1);
    EXPECT_EQ(r.outputs[0].target, out + QStringLiteral("Song-cut.mp3"));
    EXPECT_EQ(r.message, txLines(Tx::CutFileDone).arg(out, QStringLiteral("Song-cut.mp3")));
    EXPECT_EQ(job.progress(), 1000);
    expectPieces(longMp3(), r.outputs[0].target, {{0, 0, 10}, {10, 20, 80}, {90, 130, 170}});
    // Re-encoded as the source's format, with the source's tags.
    EXPECT_EQ(probe(r.outputs[0].target, "stream=codec_name"), QStringLiteral("mp3"));
    EXPECT_EQ(probe(r.outputs[0].target, "stream=bit_rate"), QStringLiteral("320000"));
    EXPECT_TRUE(r.outputs[0].tagsWritten);
    EXPECT_EQ(probe(r.outputs[0].target, "format_tags=title"), QStringLiteral("Rauschen"));
    expectOnly({"Song-cut.mp3"});
    EXPECT_EQ(testsupport::fileSha256(longMp3()), before);
}

// Stream copy cuts at frame boundaries and keeps the source's frames. Each part may start and
// end up to a frame (26 ms) away from the asked time, and that adds up over the joins: the
// third piece lies within three frames of its place.
TEST_F(CutJobTest, StreamCopyKeepsTheSourceFrames) {
    CutRequest req =
        request(CutOperation::Remove, longMp3(), {{1, {10, 20}}, {2, {100, 130}}}, 300);
    req.streamCopy = true;
    const CutResult r = CutJob(req).run();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const QString target = r.outputs[0].target;
    EXPECT_EQ(probe(target, "stream=bit_rate"), QStringLiteral("128000"));
    expectPieces(longMp3(), target, {{0, 0, 10}, {10, 20, 80}, {90, 130, 170}}, 0.08);
    expectOnly({"Song-cut.mp3"});
}

// Merge joins the cuts by number, not by time: cut 1 = [20, 25] comes before cut 2 = [5, 8].
TEST_F(CutJobTest, MergeFollowsTheCutNumbers) {
    const QString src = home.path() + QStringLiteral("take.flac");
    ASSERT_TRUE(makeNoise(src, 30));
    const CutResult r =
        CutJob(request(CutOperation::Merge, src, {{1, {20, 25}}, {2, {5, 8}}}, 30)).run();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.outputs[0].target, out + QStringLiteral("take-merged.flac"));
    expectPieces(src, r.outputs[0].target, {{0, 20, 5}, {5, 5, 3}});
    EXPECT_EQ(probe(r.outputs[0].target, "format_tags=artist"), QStringLiteral("Quelle"));
    expectOnly({"take-merged.flac"});
}

// One file per cut, named with the source's own extension; a cut that cannot be written is
// named and the others are kept.
TEST_F(CutJobTest, SinglesAreNamedAndFailuresReported) {
    const QString src = home.path() + QStringLiteral("Song.MP3");
    ASSERT_TRUE(makeNoise(src, 12, {"-c:a", "libmp3lame"}));
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("Song-SingleCut2.MP3"))); // in the way
    const CutResult r =
        CutJob(request(CutOperation::Singles, src, {{1, {1, 3}}, {2, {4, 6}}, {3, {8, 9.5}}}, 12))
            .run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, tx(Tx::CutSinglesFailed).arg(QStringLiteral("2")));
    ASSERT_EQ(r.outputs.size(), 3);
    EXPECT_TRUE(r.outputs[0].ok);
    EXPECT_FALSE(r.outputs[1].ok);
    EXPECT_FALSE(r.outputs[1].error.isEmpty());
    EXPECT_TRUE(r.outputs[2].ok);
    expectPieces(src, out + QStringLiteral("Song-SingleCut1.MP3"), {{0, 1, 2}});
    expectPieces(src, out + QStringLiteral("Song-SingleCut3.MP3"), {{0, 8, 1.5}});
    expectOnly({"Song-SingleCut1.MP3", "Song-SingleCut2.MP3", "Song-SingleCut3.MP3"});
}

TEST_F(CutJobTest, FailuresLeaveNothingBehind) {
    const QString wav = home.path() + QStringLiteral("five.wav");
    ASSERT_TRUE(makeNoise(wav, 5));
    const QString m4a = home.path() + QStringLiteral("five.m4a");
    ASSERT_TRUE(testsupport::writeFile(m4a, "not looked at"));
    const QString text = home.path() + QStringLiteral("words.wav");
    ASSERT_TRUE(testsupport::writeFile(text, QByteArray("words, not sound\n").repeated(500)));
    const QString blocker = home.path() + QStringLiteral("plain-file");
    ASSERT_TRUE(testsupport::writeFile(blocker, "x"));

    struct Case {
        const char* name;
        CutOperation op;
        QString source;
        QList<NumberedRange> cuts;
        QString ffmpeg;   // empty: the real one
        QString outDir;   // empty: the test's folder
        QString expected; // the start of the message
    } cases[] = {
        {"cuts cover the title",
         CutOperation::Remove,
         wav,
         {{1, {0, 3}}, {2, {2.5, 5}}},
         {},
         {},
         txLines(Tx::CutsFailed) + "\n\n" + tx(Tx::CutsCoverTitle)},
        {"unsupported type",
         CutOperation::Merge,
         m4a,
         {{1, {0, 1}}},
         {},
         {},
         tx(Tx::CutFormatUnsupported).arg("m4a")},
        {"no ffmpeg",
         CutOperation::Remove,
         wav,
         {{1, {0, 1}}},
         home.path() + "none/ffmpeg",
         {},
         tx(Tx::CannotFind).arg(home.path() + "none/ffmpeg")},
        {"folder below a file",
         CutOperation::Remove,
         wav,
         {{1, {0, 1}}},
         {},
         blocker + "/out/",
         tx(Tx::CutFolderNotWritable).arg(blocker + "/out/", "")},
        {"text under a sound name",
         CutOperation::Remove,
         text,
         {{1, {0, 1}}},
         {},
         {},
         txLines(Tx::CutsFailed)},
        {"single from text",
         CutOperation::Singles,
         text,
         {{4, {0, 1}}},
         {},
         {},
         tx(Tx::CutSinglesFailed).arg("4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = testsupport::fileSha256(c.source);
        CutRequest req = request(c.op, c.source, c.cuts, 5);
        if (!c.ffmpeg.isEmpty())
            req.ffmpeg = c.ffmpeg;
        if (!c.outDir.isEmpty())
            req.outputDir = c.outDir;
        const CutResult r = CutJob(req).run();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(c.expected.left(c.expected.size() - 1)))
            << r.message.toStdString();
        EXPECT_EQ(testsupport::fileSha256(c.source), before);
        expectOnly({});
    }
}

// Quotes, "$", a line break and Cyrillic letters in the source's name and the output folder.
TEST_F(CutJobTest, AwkwardPathsReachFfmpegUnchanged) {
    const QString src = home.path() + QString::fromUtf8("it's \"q\" $x\nд.wav");
    ASSERT_TRUE(makeNoise(src, 4));
    out = home.path() + QString::fromUtf8("O'Brien $HOME\nб/");
    const CutResult r = CutJob(request(CutOperation::Remove, src, {{1, {1, 2}}}, 4)).run();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.outputs[0].target, out + QString::fromUtf8("it's \"q\" $x\nд-cut.wav"));
    expectPieces(src, r.outputs[0].target, {{0, 0, 1}, {1, 2, 2}});
    expectOnly({QString::fromUtf8("it's \"q\" $x\nд-cut.wav")});
}

// Cancel stops ffmpeg in the middle of a long merge: no result, no temporary folder.
TEST_F(CutJobTest, CancelDuringALongMergeLeavesNothing) {
    const QByteArray before = testsupport::fileSha256(longMp3());
    CutJob job(request(CutOperation::Merge, longMp3(), {{1, {0, 290}}}, 300));
    std::thread canceller([&job] {
        // As soon as ffmpeg reports progress, the user presses Cancel.
        for (int i = 0; i < 3000 && job.progress() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        job.cancel();
    });
    const CutResult r = job.run();
    canceller.join();
    EXPECT_TRUE(r.canceled);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, tx(Tx::CutCanceled));
    EXPECT_TRUE(r.outputs.isEmpty());
    expectOnly({});
    EXPECT_EQ(testsupport::fileSha256(longMp3()), before);
}

// Cancel during the second single file: the first one is complete and stays, reported as
// written; the second leaves nothing.
TEST_F(CutJobTest, CancelDuringSinglesKeepsTheFinishedFiles) {
    CutJob job(request(CutOperation::Singles, longMp3(), {{1, {0, 1}}, {2, {10, 290}}}, 300));
    std::thread canceller([&] {
        for (int i = 0; i < 6000 && !QFile::exists(out + QStringLiteral("Song-SingleCut1.MP3"));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        job.cancel();
    });
    const CutResult r = job.run();
    canceller.join();
    EXPECT_TRUE(r.canceled);
    EXPECT_EQ(r.message, tx(Tx::CutCanceled));
    ASSERT_EQ(r.outputs.size(), 1);
    EXPECT_TRUE(r.outputs[0].ok);
    expectPieces(longMp3(), r.outputs[0].target, {{0, 0, 1}});
    expectOnly({"Song-SingleCut1.MP3"});
}
