// vaskelo-tool decode end to end: the JSON shape, the raw range against the ffmpeg command
// line, and exit status 1 with one line on standard error for a file that cannot be opened.
#include "AudioFixtures.h"
#include "support/Fifo.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three seconds of source audio go through the flac encoder, then the tool is asked for half a
// second starting at 1.5 s; the JSON describes the whole stream, while the raw file holds only
// that range as 32-bit float frames.
TEST(ToolDecode, PrintsTheStreamAndWritesTheRange) {
    QTemporaryDir dir;
    const QString wav = dir.path() + QStringLiteral("/a.wav");
    const QString flac = dir.path() + QStringLiteral("/a.flac");
    ASSERT_TRUE(fixtures::makeSource(wav, 3.0));
    ASSERT_EQ(fixtures::run(QStringLiteral("flac"),
                            {QStringLiteral("-s"), wav, QStringLiteral("-o"), flac})
                  .exitCode,
              0);
    const QString raw = dir.path() + QStringLiteral("/out.raw");
    const auto r = testsupport::run(testsupport::toolPath(),
                                    {QStringLiteral("decode"), flac, QStringLiteral("--from"),
                                     QStringLiteral("1.5"), QStringLiteral("--seconds"),
                                     QStringLiteral("0.5"), QStringLiteral("--raw"), raw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o.value(QStringLiteral("rate")).toInt(), 44100);
    EXPECT_EQ(o.value(QStringLiteral("channels")).toInt(), 2);
    // Interleaved float32 stereo is 8 bytes a frame, so 3 s × 44100 frames × 8 = 1,058,400 bytes.
    EXPECT_EQ(o.value(QStringLiteral("length_bytes")).toInteger(), 3 * 44100 * 8);
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("length_seconds")).toDouble(), 3.0);
    EXPECT_EQ(o.value(QStringLiteral("sample_format")).toString(), QStringLiteral("float32"));

    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    // 0.5 s × 44100 = 22050 frames of 8 bytes each, 176,400 bytes.
    ASSERT_EQ(got.size(), qsizetype(22050) * 8);
    const std::vector<float> ref = fixtures::ffmpegDecode(flac);
    // The range starts 1.5 s × 44100 = 66150 frames in, and the reference holds interleaved
    // floats, hence two floats per frame; memcmp demands bit-identical samples, not merely close
    // ones.
    EXPECT_EQ(std::memcmp(got.constData(), ref.data() + 66150 * 2, size_t(got.size())), 0);
}

// A file of 100 bytes of 'x' and a path that does not exist must both end with status 1, nothing
// on standard output and exactly one newline on standard error.
TEST(ToolDecode, UnopenableFileGivesStatus1AndOneLine) {
    QTemporaryDir dir;
    const QString bad = dir.path() + QStringLiteral("/bad.mp3");
    fixtures::writeFile(bad, QByteArray(100, 'x'));
    for (const QString& file : {bad, dir.path() + QStringLiteral("/missing.ogg")}) {
        const auto r = testsupport::run(testsupport::toolPath(), {QStringLiteral("decode"), file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    // Without a file argument the exit status is 2, kept apart from the 1 of an unopenable file.
    EXPECT_EQ(testsupport::run(testsupport::toolPath(), {QStringLiteral("decode")}).exitCode, 2);
}

// Every case checks the whole of standard error: the command name, the full path and the reason,
// each set off by a colon and a blank, then one newline.
TEST(ToolDecode, SaysInWordsWhatIsWrongWithTheFile) {
    QTemporaryDir dir;
    const QString d = dir.path() + QStringLiteral("/");
    fixtures::writeFile(d + QStringLiteral("text.mp3"), "not audio at all\n");
    fixtures::writeFile(d + QStringLiteral("empty.ogg"), QByteArray());
    QDir().mkpath(d + QStringLiteral("folder.mp3"));
    ASSERT_TRUE(testsupport::makeFifo(d + QStringLiteral("fifo.flac")));
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("fifo.flac"), QStringLiteral("not a regular file")},
        {QStringLiteral("missing.ogg"), QStringLiteral("file or folder not found")},
        {QStringLiteral("folder.mp3"), QStringLiteral("is a folder")},
        {QStringLiteral("text.mp3"), QStringLiteral("is not an audio file the decoder knows")},
        {QStringLiteral("empty.ogg"), QStringLiteral("is empty")},
    };
    for (const auto& [name, says] : cases) {
        const auto r =
            testsupport::run(testsupport::toolPath(), {QStringLiteral("decode"), d + name});
        EXPECT_EQ(r.exitCode, 1) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral("decode: ") + d + name + QStringLiteral(": ") + says + '\n');
    }
}

} // namespace
