#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FakeList : public ITitleList {
public:
    QStringList files;
    int sel = 0;
    int count() const override { return int(files.size()); }
    int selected() const override { return sel; }
    void select(int row) override { sel = row; }
    QString folder(int row) const override {
        return files[row].left(files[row].lastIndexOf(QLatin1Char('/')) + 1);
    }
    QString fileName(int row) const override {
        return files[row].mid(files[row].lastIndexOf(QLatin1Char('/')) + 1);
    }
};

class PlayControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "playcontrol_test";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << "the No sound device must start";
    }
    static void TearDownTestSuite() { BASS_Free(); }

    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        setMessageSink([](const QString&, const QString&, MessageIcon) {});
        for (int i = 0; i < 3; ++i) {
            const QString f = home_.path() + QStringLiteral("t%1.mp3").arg(i);
            ASSERT_TRUE(testsupport::makeTone(f, 0.4, 440 + 100 * i));
            list_.files << f;
        }
    }

    // Runs the event loop until `done` or the time is up.
    static bool runUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static QCoreApplication* app_;
    testsupport::ScratchHome home_;
    FakeList list_;
};

QCoreApplication* PlayControlTest::app_ = nullptr;

} // namespace

TEST_F(PlayControlTest, PlaysDownTheListAndWrapsWithRepeat) {
    PlayControl pc(&list_);
    pc.options = PlaybackOptions{false, true, false, true};
    QList<int> order;
    QObject::connect(&pc, &PlayControl::titleStarted,
                     [&](int row, const QString&, int) { order << row; });
    list_.sel = 0;
    ASSERT_TRUE(pc.f_PlayTitel());
    ASSERT_TRUE(runUntil([&] { return order.size() >= 4; }, 8000));
    EXPECT_EQ(order.mid(0, 4), (QList<int>{0, 1, 2, 0}));
    pc.stop();
}

TEST_F(PlayControlTest, StopsAfterTheLastRowWithoutRepeat) {
    PlayControl pc(&list_);
    pc.options = PlaybackOptions{false, true, false, false};
    QList<int> order;
    bool stopped = false;
    QObject::connect(&pc, &PlayControl::titleStarted,
                     [&](int row, const QString&, int) { order << row; });
    QObject::connect(&pc, &PlayControl::stopped, [&] { stopped = true; });
    list_.sel = 1;
    ASSERT_TRUE(pc.f_PlayTitel());
    ASSERT_TRUE(runUntil([&] { return stopped; }, 8000));
    EXPECT_EQ(order, (QList<int>{1, 2}));
    EXPECT_EQ(chan, 0u);
}

TEST_F(PlayControlTest, PauseHoldsThePosition) {
    PlayControl pc(&list_);
    ASSERT_TRUE(pc.f_PlayTitel());
    runUntil([] { return false; }, 150);
    pc.pause();
    EXPECT_TRUE(pc.isPaused());
    const QWORD at = BASS_ChannelGetPosition(chan, BASS_POS_BYTE);
    runUntil([] { return false; }, 150);
    EXPECT_EQ(BASS_ChannelGetPosition(chan, BASS_POS_BYTE), at);
    pc.play();
    EXPECT_TRUE(pc.isPlaying());
    pc.stop();
    EXPECT_FALSE(pc.isPlaying());
}

TEST_F(PlayControlTest, DestroyingFreesTheChannelAndItsEndCallbackQuietly) {
    bool told = false;
    HSTREAM played = 0;
    {
        PlayControl pc(&list_);
        // Listeners may be half gone when play control goes: it tells nobody.
        QObject::connect(&pc, &PlayControl::stopped, [&] { told = true; });
        list_.sel = 0;
        ASSERT_TRUE(pc.f_PlayTitel());
        played = chan;
        ASSERT_NE(played, 0u);
    }
    EXPECT_EQ(chan, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(played), DWORD(BASS_ACTIVE_STOPPED));
    EXPECT_FALSE(told);
    // The title would have ended meanwhile; no end callback reaches the freed control, and
    // nothing else starts playing.
    runUntil([] { return false; }, 800);
    EXPECT_EQ(chan, 0u);
}

TEST_F(PlayControlTest, NextFollowsTheOptionAndPreviousGoesBackOrRestarts) {
    const QString longTitle = home_.path() + QStringLiteral("long.mp3");
    ASSERT_TRUE(testsupport::makeTone(longTitle, 6, 330));
    list_.files << longTitle; // row 3
    PlayControl pc(&list_);
    pc.options = PlaybackOptions{false, true, false, false}; // down the list, once
    QList<int> order;
    QObject::connect(&pc, &PlayControl::titleStarted,
                     [&](int row, const QString&, int) { order << row; });

    list_.sel = 1;
    pc.next(); // nothing plays: the row after the selected one
    pc.next();
    EXPECT_EQ(order, (QList<int>{2, 3}));
    EXPECT_EQ(pc.playingRow(), 3);

    // Past three seconds "previous" starts the same title again, even when paused.
    pc.seekTo(4);
    // Right after opening, the seek may wait for the packet marks and land a moment later.
    ASSERT_TRUE(runUntil([&] { return pc.positionSeconds() >= 4; }, 3000));
    pc.pause();
    pc.previous();
    EXPECT_EQ(order, (QList<int>{2, 3}));
    EXPECT_TRUE(pc.isPlaying());
    EXPECT_LT(pc.positionSeconds(), 2);

    // Early in the title it goes to the row before.
    pc.previous();
    EXPECT_EQ(order, (QList<int>{2, 3, 2}));
    EXPECT_EQ(list_.sel, 2);

    // "Next" on the last row without repeat stops, as the end of the title would.
    list_.sel = 3;
    pc.f_PlayTitel();
    pc.next();
    EXPECT_FALSE(pc.isPlaying());
    EXPECT_EQ(pc.playingRow(), -1);
}

// A Musepack header counts whole packets of 1.7 s, so the title may start on a short estimate;
// the measured length replaces it and the title still plays to its real end.
TEST_F(PlayControlTest, TheMeasuredLengthReplacesTheEstimate) {
    if (!testsupport::haveProgram(QStringLiteral("mpcenc")))
        GTEST_SKIP() << "mpcenc (musepack-tools) is missing";
    const QString wav = home_.path() + QStringLiteral("m.wav");
    const QString mpc = home_.path() + QStringLiteral("m.mpc");
    ASSERT_TRUE(testsupport::makeTone(wav, 2.6, 550));
    ASSERT_EQ(
        testsupport::run(QStringLiteral("mpcenc"), {QStringLiteral("--silent"), wav, mpc}).exitCode,
        0);
    FakeList one;
    one.files << mpc;
    PlayControl pc(&one);
    pc.options = PlaybackOptions{false, true, false, false};
    int startedWith = -1;
    QList<int> lengths;
    bool stopped = false;
    QObject::connect(&pc, &PlayControl::titleStarted,
                     [&](int, const QString&, int length) { startedWith = length; });
    QObject::connect(&pc, &PlayControl::lengthChanged, [&](int length) { lengths << length; });
    QObject::connect(&pc, &PlayControl::stopped, [&] { stopped = true; });
    ASSERT_TRUE(pc.f_PlayTitel());
    double furthest = 0;
    // The window's timer drives tick(); here the loop does.
    ASSERT_TRUE(runUntil(
        [&] {
            if (chan)
                furthest = std::max(
                    furthest,
                    BASS_ChannelBytes2Seconds(chan, BASS_ChannelGetPosition(chan, BASS_POS_BYTE)));
            pc.tick();
            return stopped;
        },
        10000));
    // The measurement may win the race with the start on a file this short; either way the
    // window ends up with the measured length.
    const int last = lengths.isEmpty() ? startedWith : lengths.last();
    EXPECT_EQ(last, 3) << "2.6 s and the encoder's padding";
    if (startedWith != 3) {
        EXPECT_FALSE(lengths.isEmpty()) << "started on the estimate and was told the length";
    }
    EXPECT_GT(furthest, 2.0) << "played past the estimated end of 1.7 s";
}

TEST_F(PlayControlTest, TheTimerReportsEachSecondOnceAndAgainAfterADrag) {
    const QString longTitle = home_.path() + QStringLiteral("long.mp3");
    ASSERT_TRUE(testsupport::makeTone(longTitle, 6, 330));
    list_.files = {longTitle};
    list_.sel = 0;
    PlayControl pc(&list_);
    QList<int> seconds;
    QObject::connect(&pc, &PlayControl::positionChanged,
                     [&](int s, const QString&) { seconds << s; });
    ASSERT_TRUE(pc.f_PlayTitel());
    // The window's timer runs every 19 ms: some 70 ticks over 1.3 s of play.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1300) {
        pc.tick();
        runUntil([] { return false; }, 19);
    }
    ASSERT_FALSE(seconds.isEmpty());
    EXPECT_EQ(seconds.first(), 0);
    EXPECT_LE(seconds.size(), 3) << "a second is reported more than once";
    for (int i = 1; i < seconds.size(); ++i)
        EXPECT_EQ(seconds[i], seconds[i - 1] + 1);

    // While the bar is dragged nothing is reported; at its end the bar is told where the
    // title is, even within the same second.
    pc.setSliding(true);
    const qsizetype before = seconds.size();
    pc.tick();
    EXPECT_EQ(seconds.size(), before);
    pc.setSliding(false);
    pc.tick();
    ASSERT_EQ(seconds.size(), before + 1);
    EXPECT_EQ(seconds.last(), pc.positionSeconds());
    pc.stop();
}

// Right after a long title whose seeks need the background scan's packet marks has opened,
// a seek does not hold the window: it lands once the marks are there, and of two such seeks
// the newer one lands. Either way the position ends where the user asked last.
TEST_F(PlayControlTest, TheNewestSeekLandsOnATitleStillBeingScanned) {
    const QString ac3 = home_.path() + QStringLiteral("long.ac3");
    ASSERT_TRUE(testsupport::makeTone(ac3, 600, 330, 44100, 2, {"-c:a", "ac3", "-b:a", "64k"}));
    FakeList one;
    one.files << ac3;
    PlayControl pc(&one);
    pc.options = PlaybackOptions{false, true, false, false};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(pc.f_PlayTitel());
        const HSTREAM ch = currentChannel();
        const QWORD perSecond = BASS_ChannelSeconds2Bytes(ch, 1.0);
        pc.seekToPosition(500 * perSecond);
        pc.seekTo(420);
        EXPECT_TRUE(runUntil([&] { return pc.positionSeconds() >= 420; }, 5000));
        // Give a seek that lost the race time to land wrongly.
        runUntil([] { return false; }, 300);
        EXPECT_GE(pc.positionSeconds(), 420);
        EXPECT_LT(pc.positionSeconds(), 425);
        pc.stop();
    }
}
