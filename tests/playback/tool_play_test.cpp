// vaskelo-tool play end to end on the "No sound" device: a title plays to its end and the
// command ends with it (titles are opened looping), --seconds stops it early, and a file that
// cannot be played or a wrong option ends with status 1 or 2.
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ToolPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        QFile ini(home_.path() + QStringLiteral("vaskelo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[settings]\noutputdevice=0\n");
    }
    testsupport::RunResult play(const QStringList& args, qint64* ms = nullptr) {
        QElapsedTimer t;
        t.start();
        auto r = testsupport::run(testsupport::toolPath(),
                                  QStringList{QStringLiteral("play")} + args, 20000);
        if (ms)
            *ms = t.elapsed();
        return r;
    }
    testsupport::ScratchHome home_;
};

TEST_F(ToolPlay, PlaysToTheEndOrForTheSecondsAsked) {
    const QString tone = home_.path() + QStringLiteral("tone.mp3");
    ASSERT_TRUE(testsupport::makeTone(tone, 1.0));
    qint64 ms = 0;
    auto r = play({tone}, &ms);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // In real time, and not looping on: the whole second, then the end.
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 10000);

    const QString longer = home_.path() + QStringLiteral("longer.mp3");
    ASSERT_TRUE(testsupport::makeTone(longer, 30.0));
    r = play({longer, QStringLiteral("--seconds"), QStringLiteral("0.5")}, &ms);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GE(ms, 400);
    EXPECT_LT(ms, 10000) << "--seconds stops the title";
}

TEST_F(ToolPlay, WhatCannotBePlayedEndsWithAStatus) {
    const QString text = home_.path() + QStringLiteral("text.mp3");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not audio at all\n");
    f.close();
    for (const QString& file : {text, home_.path() + QStringLiteral("missing.ogg")}) {
        const auto r = play({file});
        EXPECT_EQ(r.exitCode, 1) << file.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << "says why";
    }
    EXPECT_EQ(play({}).exitCode, 2);
    EXPECT_EQ(play({text, QStringLiteral("--seconds"), QStringLiteral("-1")}).exitCode, 2);
}

} // namespace
