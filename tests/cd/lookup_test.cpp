// Title lookups against local servers that answer like CDDB (HTTP and CDDBP) and the
// MusicBrainz web service: titles, fallbacks, broken, slow and missing servers, and the
// event loop running on while a lookup waits.
#include "cd/CdFixtures.h"
#include "cd/TitleLookup.h"
#include "support/BatchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace cd;

namespace {

// Builds a table of contents without a drive: entries numbered 1 to 3 at offsets 0, 600 and 1200,
// each 600 long, so leadoutLsn 1800 falls right after the third.
CdToc disc() {
    CdToc t;
    t.device = "disc.cue";
    t.open = t.hasDisc = true;
    for (int i = 0; i < 3; ++i)
        t.tracks << CdTrack{i + 1, i * 600, 600, false};
    t.leadoutLsn = 1800;
    return t;
}

// Both TTITLE1 lines are expected to join into "Long title, second half". TTITLE12 must not leak
// into track 1 or 2 of this three-track disc. The empty EXTD and PLAYORDER lines must not break
// parsing.
const QByteArray kEntry =
    cdtest::xmcd("DISCID=1a2b3c4d\nDTITLE=Some Band / Some Album\nDYEAR=2004\n"
                 "DGENRE=Folk\nTTITLE0=Opening\nTTITLE1=Long title, \n"
                 "TTITLE1=second half\nTTITLE12=Not two\nTTITLE2=Closing\n"
                 "EXTD=\nPLAYORDER=");

// Asks only the loopback CDDB server, with MusicBrainz off, so no request leaves the test; the
// 2000 ms timeout bounds each lookup.
LookupSettings cddbOnly(quint16 port, const QString& protocol = "http") {
    LookupSettings s;
    s.useMusicBrainz = false;
    s.cddbServer = "127.0.0.1";
    s.cddbPort = port;
    s.cddbProtocol = protocol;
    s.timeoutMs = 2000;
    return s;
}

class LookupTest : public ::testing::Test {
protected:
    // The timers, sockets and runUntil loops below need a QCoreApplication before each test.
    void SetUp() override { testsupport::coreApp(); }
};

TEST_F(LookupTest, CddbOverHttpAndCddbpGiveTheSameTitles) {
    cdtest::LocalServer http(cdtest::LocalServer::Http,
                             [](const QByteArray& r) { return cdtest::cddbAnswer(r, kEntry); });
    cdtest::LocalServer lines(cdtest::LocalServer::Lines,
                              [](const QByteArray& r) { return cdtest::cddbAnswer(r, kEntry); });
    // Each pass has its own error list, so a failing expectation shows the protocol and only that
    // pass's errors.
    for (auto [port, protocol] :
         {std::pair{http.port(), "http"}, std::pair{lines.port(), "cddbp"}}) {
        QStringList errors;
        const DiscTitles t = TitleLookup::lookupNow(disc(), cddbOnly(port, protocol), &errors);
        EXPECT_EQ(t.source, TitleSource::Cddb) << protocol << errors.join("; ").toStdString();
        EXPECT_EQ(trackTitle(t.record, 0), "Opening");
        EXPECT_EQ(trackTitle(t.record, 1), "Long title, second half");
        EXPECT_EQ(trackTitle(t.record, 2), "Closing");
        EXPECT_EQ(albumData(t.record).year, "2004");
        EXPECT_EQ(albumData(t.record).genre, "Folk");
    }
    // The query names the disc by its id, track offsets and length, and reads what it found.
    ASSERT_EQ(http.requests().size(), 2);
    // Form encoding writes spaces as '+'. Those are replaced before percent-decoding, so an
    // encoded "%2B" still decodes to a literal '+' and is not turned into a space.
    const QByteArray query =
        QByteArray::fromPercentEncoding(QByteArray(http.requests()[0]).replace('+', ' '));
    EXPECT_TRUE(query.contains("cmd=cddb query " + cddbQuery(disc()).toLatin1()))
        << query.toStdString();
    EXPECT_TRUE(QByteArray::fromPercentEncoding(QByteArray(http.requests()[1]).replace('+', ' '))
                    .contains("cmd=cddb read rock 1a2b3c4d"));
    EXPECT_TRUE(lines.requests().contains("proto 6"));
}

// Each failure, however it looks, must end with source None, an empty record, at least one error,
// and a return within 4000 ms, although the timeout is only 800 ms.
TEST_F(LookupTest, BrokenServersEndWithoutTitlesAndAReason) {
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> reply;
        int delayMs;
    } cases[] = {
        {"no match", [](const QByteArray&) { return QByteArray("202 No match found\r\n"); }, 0},
        {"garbage", [](const QByteArray&) { return QByteArray("\x01\x02 garbage\r\n.\r\n"); }, 0},
        {"http error", [](const QByteArray&) { return QByteArray("HTTP/1.0 500 Oops\r\n\r\n"); },
         0},
        {"hostile match",
         [](const QByteArray& r) {
             // The match's category contains "&cmd=x". Every request other than the query gets an
             // empty reply, and the lookup must still end with no titles.
             return r.contains("query") ? QByteArray("200 rock&cmd=x 1a2b Title\r\n")
                                        : QByteArray();
         },
         0},
        {"entry without titles",
         [](const QByteArray& r) { return cdtest::cddbAnswer(r, "# only comments\n"); }, 0},
        {"slow", [](const QByteArray& r) { return cdtest::cddbAnswer(r, kEntry); }, 5000},
        {"endless answer",
         [](const QByteArray& r) {
             // After a 211 header come 3 << 20 = 3145728 bytes of 'x' and no closing "." line. The
             // lookup has to stop on its own instead of reading forever.
             return r.contains("query")
                        ? QByteArray("211 close matches\r\n") + QByteArray(3 << 20, 'x')
                        : QByteArray();
         },
         0},
    };
    for (const auto& c : cases) {
        // The slow case waits 5000 ms before answering, well past the 800 ms timeout set below.
        // Ending under 4000 ms shows the timeout cut the wait short.
        cdtest::LocalServer server(cdtest::LocalServer::Http, c.reply, c.delayMs);
        LookupSettings s = cddbOnly(server.port());
        s.timeoutMs = 800;
        QStringList errors;
        QElapsedTimer clock;
        clock.start();
        const DiscTitles t = TitleLookup::lookupNow(disc(), s, &errors);
        EXPECT_EQ(t.source, TitleSource::None) << c.name;
        EXPECT_TRUE(t.record.isEmpty()) << c.name;
        EXPECT_FALSE(errors.isEmpty()) << c.name;
        EXPECT_LT(clock.elapsed(), 4000) << c.name;
    }
    // A server that is not there at all.
    quint16 closedPort;
    {
        // The server exists only to take a free port and is destroyed at the end of the block, so
        // nothing is expected to listen on closedPort afterwards.
        cdtest::LocalServer gone(cdtest::LocalServer::Http, {});
        closedPort = gone.port();
    }
    for (const char* protocol : {"http", "cddbp"}) {
        QStringList errors;
        EXPECT_EQ(TitleLookup::lookupNow(disc(), cddbOnly(closedPort, protocol), &errors).source,
                  TitleSource::None);
        EXPECT_FALSE(errors.isEmpty());
    }
}

// MusicBrainz is asked first. When it answers, CDDB gets no request at all. When it returns 404,
// the lookup falls back to CDDB and records exactly one error for the failed first attempt.
TEST_F(LookupTest, MusicBrainzFirstThenCddb) {
    // The server matches the path on the id that musicBrainzDiscId computes for the same disc, so
    // the lookup must send that id.
    const QString id = musicBrainzDiscId(disc());
    const QByteArray json =
        R"({"releases":[{"id":"r1","title":"Web Album","date":"1997",
        "artist-credit":[{"name":"Web Band"}],"media":[{"discs":[{"id":")" +
        id.toLatin1() +
        R"("}],"tracks":[{"position":1,"title":"Uno"},{"position":2,"title":"Dos",
        "artist-credit":[{"name":"Guest"}]},{"position":3,"title":"Tres"}]}]}]})";
    bool mbUp = true;
    // mbUp is captured by reference, so setting it to false switches the answers to 404 without
    // restarting the server.
    cdtest::LocalServer mb(cdtest::LocalServer::Http, [&](const QByteArray& path) {
        if (mbUp && path.startsWith("/ws/2/discid/" + id.toLatin1()))
            return json;
        return QByteArray(
            "HTTP/1.0 404 Not Found\r\nContent-Length: 22\r\n\r\n{\"error\":\"Not Found\"}\r\n");
    });
    cdtest::LocalServer cddb(cdtest::LocalServer::Http,
                             [](const QByteArray& r) { return cdtest::cddbAnswer(r, kEntry); });
    LookupSettings s = cddbOnly(cddb.port());
    s.useMusicBrainz = true;
    s.musicBrainzServer = mb.url();

    DiscTitles t = TitleLookup::lookupNow(disc(), s);
    EXPECT_EQ(t.source, TitleSource::MusicBrainz);
    EXPECT_EQ(trackTitle(t.record, 1), "Dos");
    EXPECT_EQ(t.albumArtist, "Web Band");
    // Track 2's own artist-credit "Guest" appears under the 0-based index 1, while albumArtist
    // keeps the release credit.
    EXPECT_EQ(t.trackArtists.value(1), "Guest");
    EXPECT_TRUE(cddb.requests().isEmpty());

    mbUp = false;
    QStringList errors;
    t = TitleLookup::lookupNow(disc(), s, &errors);
    EXPECT_EQ(t.source, TitleSource::Cddb);
    EXPECT_EQ(trackTitle(t.record, 0), "Opening");
    EXPECT_EQ(errors.size(), 1);
}

// start returns at once and reports through finished. The 20 ms timer must tick more than 10 times
// during the 300 ms server delay (about 15 ticks), which holds only if the wait leaves the event
// loop running.
TEST_F(LookupTest, TheEventLoopRunsWhileTheServerIsSlow) {
    cdtest::LocalServer slow(
        cdtest::LocalServer::Http,
        [](const QByteArray& r) { return cdtest::cddbAnswer(r, kEntry); }, 300);
    TitleLookup lookup;
    bool done = false;
    DiscTitles got;
    QObject::connect(&lookup, &TitleLookup::finished, [&](const DiscTitles& t) {
        done = true;
        got = t;
    });
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    lookup.start(disc(), cddbOnly(slow.port()));
    EXPECT_FALSE(done); // start returns at once
    EXPECT_TRUE(testsupport::runUntil([&] { return done; }, 5000));
    EXPECT_GT(ticks, 10);
    EXPECT_EQ(got.source, TitleSource::Cddb);
    // A lookup cancelled half way never answers.
    done = false;
    // The cancel comes right after start. Waiting 900 ms, three times the server delay, gives an
    // uncancelled lookup enough time to call finished.
    lookup.start(disc(), cddbOnly(slow.port()));
    lookup.cancel();
    EXPECT_FALSE(testsupport::runUntil([&] { return done; }, 900));
}

} // namespace
