/*
 * Runs the peer program as separate processes. Each test uses a fresh UUID-based name so that
 * concurrent or leftover runs do not share an instance. The tests cover three cases: handing a
 * path to a running instance, a second start with nothing to hand over, and claiming again after
 * an instance was killed.
 */
#include "support/TestSupport.h"

#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace {
QString peer() {
    return testsupport::buildDir() + QStringLiteral("/tests/singleinstance_peer");
}
} // namespace

TEST(SingleInstance, SecondStartHandsItsArgumentToTheFirst) {
    const QString name =
        QStringLiteral("vaskelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess first;
    first.start(peer(), {QStringLiteral("serve"), name});
    // Waiting for "ready" ensures the second start comes only after the first has claimed the
    // name.
    ASSERT_TRUE(first.waitForReadyRead(10000));
    ASSERT_EQ(first.readLine().trimmed(), "ready");

    // Quotes, an apostrophe, a dollar sign, spaces and a non-ASCII letter must all arrive
    // unchanged.
    const QString path = QString::fromUtf16(u"/music/it's a \"song\" $x \u00E4.mp3");
    const auto second = testsupport::run(peer(), {QStringLiteral("send"), name, path}, 15000);
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();

    // The serving peer quits 100 ms after its first hand-over, so it finishes by itself here.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(first.readAllStandardOutput().trimmed()),
              QStringLiteral("got:") + path);
}

TEST(SingleInstance, SecondStartWithoutArgumentEndsQuietly) {
    const QString name =
        QStringLiteral("vaskelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess first;
    first.start(peer(), {QStringLiteral("serve"), name});
    ASSERT_TRUE(first.waitForReadyRead(10000));
    const auto second = testsupport::run(peer(), {QStringLiteral("send"), name}, 15000);
    // The claim failed because the first peer holds the name, and handOver returned false without
    // an argument.
    EXPECT_EQ(second.exitCode, 5); // nothing handed over, and it did not become an instance
    first.kill();
    first.waitForFinished();
}

TEST(SingleInstance, StaleSocketOfACrashedInstanceIsTakenOver) {
    const QString name =
        QStringLiteral("vaskelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess first;
    first.start(peer(), {QStringLiteral("serve"), name});
    ASSERT_TRUE(first.waitForReadyRead(10000));
    first.kill(); // leaves its socket file behind
    first.waitForFinished();
    QProcess again;
    again.start(peer(), {QStringLiteral("serve"), name});
    ASSERT_TRUE(again.waitForReadyRead(10000));
    // The peer reached "ready" only if claim succeeded despite the leftover file.
    EXPECT_EQ(again.readLine().trimmed(), "ready");
    again.kill();
    again.waitForFinished();
}
