// Hostile files given to the tool's readers: FIFOs and devices under audio and playlist
// names, and an HLS text named like an MP3. Each is refused at once; the
// tool runs with a time limit, so a hang fails the test instead of blocking the suite.
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr int kLimitMs = 20000;

struct Outcome {
    int exitCode;
    qint64 ms;
    QByteArray err;
};

Outcome tool(const QStringList& args) {
    QElapsedTimer clock;
    clock.start();
    const testsupport::RunResult r = testsupport::run(testsupport::toolPath(), args, kLimitMs);
    return {r.exitCode, clock.elapsed(), r.err};
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(testsupport::toolPath()))
            GTEST_SKIP() << "vaskelo-tool not built";
    }
    testsupport::ScratchHome home;
    QString dir = home.path();

    QString fifo(const QString& name) {
        const QString p = dir + name;
        EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        return p;
    }
};

TEST_F(HostileFiles, FifosAndDevicesAreRefusedAtOnce) {
    const QString mp3 = fifo(QStringLiteral("song.mp3"));
    const QString vsk = fifo(QStringLiteral("list.vsk"));
    const QString zero = QStringLiteral("/dev/zero");
    const QStringList commands[] = {
        {QStringLiteral("tags"), QStringLiteral("read"), mp3},
        {QStringLiteral("tags"), QStringLiteral("read"), zero},
        {QStringLiteral("decode"), mp3},
        {QStringLiteral("decode"), zero},
        {QStringLiteral("render"), mp3, QStringLiteral("--raw"), QStringLiteral("/dev/null")},
        {QStringLiteral("render"), zero, QStringLiteral("--raw"), QStringLiteral("/dev/null")},
        {QStringLiteral("playlist"), QStringLiteral("read"), vsk},
        {QStringLiteral("playlist"), QStringLiteral("read"), zero},
        {QStringLiteral("playlist"), QStringLiteral("read"), QStringLiteral("/dev/urandom")},
    };
    for (const QStringList& c : commands) {
        SCOPED_TRACE(c.join(QLatin1Char(' ')).toStdString());
        const Outcome o = tool(c);
        EXPECT_EQ(o.exitCode, 1) << o.err.toStdString(); // -1: killed at the time limit
        EXPECT_LT(o.ms, 10000);
    }
}

TEST_F(HostileFiles, AnHlsTextNamedMp3DecodesNothingOfTheFileItNames) {
    const QString real = dir + QStringLiteral("real.mp3");
    ASSERT_TRUE(testsupport::makeTone(real, 1.0));
    const QString fake = dir + QStringLiteral("fake.mp3");
    for (const QString& target : {QStringLiteral("real.mp3"), real}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(
            testsupport::writeFile(fake, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" +
                                             QFile::encodeName(target) + "\n#EXT-X-ENDLIST\n"));
        const Outcome o = tool({QStringLiteral("decode"), fake});
        EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
    }
    // A concat list is refused the same way.
    ASSERT_TRUE(testsupport::writeFile(fake, "ffconcat version 1.0\nfile real.mp3\n"));
    EXPECT_EQ(tool({QStringLiteral("decode"), fake}).exitCode, 1);
    // The real file still decodes.
    EXPECT_EQ(tool({QStringLiteral("decode"), real}).exitCode, 0);
}

} // namespace
