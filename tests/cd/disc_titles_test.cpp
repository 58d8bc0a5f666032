// Tables of contents of generated disc images, hostile CUE sheets, and the rules that turn a
// CDDB record or a MusicBrainz answer into album data, drive labels and track rows.
#include "cd/CdDisc.h"
#include "cd/CdFixtures.h"
#include "cd/DiscTitles.h"
#include "cd/TitleLookup.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef VASKELO_HAVE_LIBCDDB
#include <cddb/cddb.h>
#endif

using namespace cd;

namespace {

class DiscTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_.ok()); }
    testsupport::ScratchHome home_;
};

// The second track has a 150-sector pregap, which the first track's sectors include. So each
// track's byte count must equal the size of its .raw file from the script.
TEST_F(DiscTest, ImageGivesTracksLengthsPregapAndDataFlags) {
    const auto a = cdtest::threeTracks(home_.path());
    const CdToc toc = readToc(a.cue);
    ASSERT_TRUE(toc.hasDisc);
    ASSERT_EQ(toc.tracks.size(), 3);
    // The first track runs to the second one's index 1, so it carries the pregap.
    EXPECT_EQ(toc.tracks[0].bytes(), QFileInfo(a.raw(1)).size());
    EXPECT_EQ(toc.tracks[1].bytes(), QFileInfo(a.raw(2)).size());
    EXPECT_EQ(toc.tracks[2].bytes(), QFileInfo(a.raw(3)).size());
    // Tracks follow one another without gaps: track 2 starts right where the sectors of track 1
    // end.
    EXPECT_EQ(toc.tracks[1].firstLsn, toc.tracks[0].sectors);
    EXPECT_EQ(toc.audioTrackCount(), 3);
    EXPECT_FALSE(discFingerprint(toc).isEmpty());

    // A disc with one audio track and one data track. The data flag comes from the sheet, the row
    // label gets "(data)", and the fingerprint differs from the three-track disc.
    const auto b = cdtest::makeImage(home_.path(), "extra", {"audio:2:440", "data:300"});
    const CdToc tb = readToc(b.cue);
    ASSERT_EQ(tb.tracks.size(), 2);
    EXPECT_FALSE(tb.tracks[0].data);
    EXPECT_TRUE(tb.tracks[1].data);
    const auto rows = trackRows(tb, QString());
    EXPECT_EQ(rows[1].label, "Track02 - Track02 (data)");
    EXPECT_TRUE(rows[1].data);
    EXPECT_NE(discFingerprint(tb), discFingerprint(toc));
}

TEST_F(DiscTest, ThreeMinutesFiveSecondsShowsAsThreeOhFive) {
    // 13 875 sectors are 32 634 000 bytes.
    CdTrack t;
    t.sectors = 13875;
    EXPECT_EQ(t.bytes(), 32634000);
    EXPECT_EQ(t.seconds(), 185);
}

TEST_F(DiscTest, HostileSheetsGiveNoDisc) {
    const QString p = home_.path();
    const auto good = cdtest::threeTracks(p);
    // A sheet whose BIN is gone, one with garbage, an empty one, a FIFO, a huge one and a
    // folder named like a sheet: none may hang or crash, none gives a disc.
    QFile::copy(good.cue, p + "nobin.cue");
    QFile::remove(p + "nobin.cue.bin");
    testsupport::writeFile(p + "nobin.cue",
                           "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    testsupport::writeFile(p + "garbage.cue", QByteArray(4000, '\xfe'));
    testsupport::writeFile(p + "empty.cue", QByteArray());
    testsupport::writeFile(p + "huge.cue", QByteArray(3 * 1024 * 1024, 'A'));
    ASSERT_EQ(mkfifo(QFile::encodeName(p + "fifo.cue").constData(), 0600), 0);
    QDir().mkpath(p + "folder.cue");
    // The first 8000 bytes of the BIN, which are not sheet text, saved under a .cue name.
    testsupport::writeFile(p + "wrongcontent.cue", testsupport::readFile(good.bin).left(8000));
    for (const char* name : {"nobin.cue", "garbage.cue", "empty.cue", "huge.cue", "fifo.cue",
                             "folder.cue", "wrongcontent.cue", "missing.cue"}) {
        const CdToc toc = readToc(p + name);
        EXPECT_FALSE(toc.hasDisc) << name;
        EXPECT_TRUE(discFingerprint(toc).isEmpty()) << name;
    }
}

TEST_F(DiscTest, DevicesComeFromTheVariableInOrderAtMostTen) {
    QStringList many;
    // Twelve colon-separated entries: only the first ten come back, in the given order, and an
    // empty variable gives none.
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("/x/%1.cue").arg(i);
    qputenv("VASKELO_CD_DEVICES", many.join(':').toLocal8Bit());
    EXPECT_EQ(cdDevices(), many.mid(0, 10));
    qputenv("VASKELO_CD_DEVICES", "");
    EXPECT_TRUE(cdDevices().isEmpty());
    qunsetenv("VASKELO_CD_DEVICES");
}

TEST(DiscRoots, TrackFilesAndRoots) {
    // driveRoot adds a slash. deviceOfRoot strips a trailing slash or a TrackNN.cda name, and
    // keeps spaces and a .cue name as part of the device.
    EXPECT_EQ(driveRoot("/dev/sr0"), "/dev/sr0/");
    EXPECT_EQ(deviceOfRoot("/dev/sr0/"), "/dev/sr0");
    EXPECT_EQ(deviceOfRoot("/dev/sr0/Track05.cda"), "/dev/sr0");
    EXPECT_EQ(deviceOfRoot("/a b/disc.cue/Track12.cda"), "/a b/disc.cue");
    const struct {
        const char* file;
        int track;
    } cases[] = {{"/dev/sr0/Track05.cda", 5}, {"/dev/sr0/Track12.cda", 12},
                 {"/dev/sr0/Track.cda", 0},   {"/dev/sr0/TrackAB.cda", 0},
                 {"/dev/sr0/Track05.wav", 0}, {"/dev/sr0/Track100.cda", 0}};
    // trackOfFile gives 0 unless the name is Track, two digits and .cda. So a name with no digits,
    // with letters, with another extension or with three digits gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(trackOfFile(c.file), c.track) << c.file;
    // A row label needs exactly two digits after "Track".
    EXPECT_TRUE(isTrackRowLabel("Track03 - Evening Song"));
    EXPECT_FALSE(isTrackRowLabel("Track3 - Evening Song"));
    EXPECT_FALSE(isTrackRowLabel("Song.mp3"));
}

// Builds a table of contents without a drive. Track i has 75 * (30 + 7i) sectors, so track 1 runs
// 37 s and track 2 runs 44 s, laid end to end from lsn 0. dataTrack, counted from 1 with 0 for
// none, marks one track as data. The leadout follows the last track.
CdToc fakeToc(int tracks, int dataTrack = 0) {
    CdToc t;
    t.device = "/dev/sr9";
    t.open = t.hasDisc = true;
    int lsn = 0;
    for (int i = 1; i <= tracks; ++i) {
        CdTrack tr;
        tr.number = i;
        tr.firstLsn = lsn;
        tr.sectors = 75 * (30 + 7 * i);
        tr.data = i == dataTrack;
        lsn += tr.sectors;
        t.tracks << tr;
    }
    t.leadoutLsn = lsn;
    return t;
}

TEST(DiscTitles, TitlesFollowTheCleaningRules) {
    // Keys are separated by carriage returns. Track 2 comes in two lines, and XTTITLE5 holds the
    // key only inside a longer one.
    const QString record =
        QStringLiteral("DTITLE=Some Band / Some Album\rDYEAR=1999\rDGENRE=Rock\r"
                       "TTITLE0=Intro.\rTTITLE1=Hey! What?\rTTITLE2=Part one\rTTITLE2= and two\r"
                       "TTITLE3=AC/DC \\ \"Quotes\" 'single'\rTTITLE4=Добрый вечер 夜\r"
                       "TTITLE12=Twelfth\rXTTITLE5=not this\rTTITLE6=<tag>: fine & well\r");
    const struct {
        int index;
        const char* title;
    } cases[] = {
        {0, "Intro"},
        {1, "Hey What"},
        {2, "Part one and two"},     // split lines joined without separator
        {3, "ACDC _ Quotes single"}, // "/" and quotes removed, "\" becomes "_"
        {4, "Добрый вечер 夜"},      // letters of any script stay
        {5, ""},                     // a key must start its line
        {6, "tag fine  well"},       // ":" and "&" are dropped before NoHTML sees them
        {11, ""},
        {12, "Twelfth"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trackTitle(record, c.index), QString::fromUtf8(c.title)) << c.index;
    // "TTITLE12=" is not taken for track index 1.
    EXPECT_FALSE(trackTitle(record, 1).contains("Twelfth"));

    // DTITLE loses its slash just as titles do, which leaves two spaces between band and album.
    const AlbumData a = albumData(record);
    EXPECT_EQ(a.album, "Some Band  Some Album");
    EXPECT_EQ(a.year, "1999");
    EXPECT_EQ(a.genre, "Rock");
    EXPECT_EQ(driveLabel(3, record, {}), "Some Band  Some Album");

    // Rows take their labels from the record's titles and their root from the device of the table,
    // with a slash added.
    const auto rows = trackRows(fakeToc(3), record);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].label, "Track03 - Part one and two");
    EXPECT_EQ(rows[2].root, "/dev/sr9/");
}

TEST(DiscTitles, WithoutRecordTitlesAreTheLabels) {
    const auto rows = trackRows(fakeToc(2), QString());
    EXPECT_EQ(rows[0].label, "Track01 - Track01");
    EXPECT_EQ(rows[1].label, "Track02 - Track02");
    // Without a record, a disc with tracks is labelled Audio-CD. With 0 as the first argument, the
    // label is the three drive strings joined by spaces, with a v before the third.
    EXPECT_EQ(driveLabel(2, QString(), {}), "Audio-CD");
    EXPECT_EQ(driveLabel(0, QString(), {"HL-DT-ST", "DVDRAM GH24NSD1", "LG01"}),
              "HL-DT-ST DVDRAM GH24NSD1 vLG01");
    // A DYEAR inside another value is not the year.
    EXPECT_EQ(albumData("EXTD=YEAR DYEAR=1980\rDTITLE=X\r").year, "");
}

TEST(DiscTitles, XmcdBecomesRecordInEitherEncoding) {
    const QByteArray utf8 =
        cdtest::xmcd("DISCID=1a2b3c4d\nDTITLE=Björk / Homogenic\nTTITLE0=Hunter\r\n");
    // Only KEY=value lines are kept: the # header lines and line endings are dropped, and each
    // kept line ends with a carriage return.
    EXPECT_EQ(recordFromXmcd(utf8),
              QString::fromUtf8("DISCID=1a2b3c4d\rDTITLE=Björk / Homogenic\rTTITLE0=Hunter\r"));
    const QByteArray latin1 = "DTITLE=Bj\xf6rk / Homogenic\n";
    // A byte that is not valid UTF-8 is read as Latin-1, so \xf6 becomes ö.
    EXPECT_EQ(recordFromXmcd(latin1), QString::fromUtf8("DTITLE=Björk / Homogenic\r"));
    // Input without any key gives an empty record.
    EXPECT_EQ(recordFromXmcd("garbage without keys\n\n"), "");
}

TEST(DiscTitles, MusicBrainzAnswerFillsRecordAndArtists) {
    const QByteArray json = R"({"releases":[{"id":"rel-1","title":"Album: One","date":"2001-05-01",
        "artist-credit":[{"name":"A","joinphrase":" & "},{"name":"B"}],
        "media":[{"discs":[{"id":"other"}],"tracks":[{"position":1,"title":"Wrong"}]},
                 {"discs":[{"id":"DISC"}],"tracks":[
                   {"position":2,"title":"Second\nline","artist-credit":[{"name":"Guest"}]},
                   {"position":1,"title":"First"}]}]}]})";
    DiscTitles t;
    // Only the medium whose discs list holds the id "DISC" is used. Its tracks are placed by
    // position, not by their order in the list, and the third track, which has no entry, stays
    // empty.
    ASSERT_TRUE(titlesFromMusicBrainz(json, "DISC", 3, &t));
    EXPECT_EQ(t.source, TitleSource::MusicBrainz);
    // Credit names are joined with their join phrases. A track without its own credit takes the
    // album artist.
    EXPECT_EQ(t.albumArtist, "A & B");
    EXPECT_EQ(t.releaseId, "rel-1");
    EXPECT_EQ(trackTitle(t.record, 0), "First");
    EXPECT_EQ(trackTitle(t.record, 1), "Second line");
    EXPECT_EQ(trackTitle(t.record, 2), "");
    EXPECT_EQ(t.trackArtists, (QStringList{"A & B", "Guest", "A & B"}));
    EXPECT_EQ(albumData(t.record).year, "2001");
    // Removing &, / and : from "A & B / Album: One" gives "A  B  Album One", as the cleaning rules
    // above do for DTITLE.
    EXPECT_EQ(albumData(t.record).album, "A  B  Album One");
    // Empty input, JSON of the wrong shape, a release without media, and bytes that are not JSON
    // all fail.
    for (const char* bad :
         {"", "{}", "[1,2]", R"({"releases":[{"media":[]}]})", "\xff\xfe garbage"})
        EXPECT_FALSE(titlesFromMusicBrainz(bad, "DISC", 3, &t)) << bad;
}

TEST(DiscIds, CddbIdMatchesLibcddbAndMusicBrainzIdIsStable) {
    const CdToc toc = fakeToc(5);
    // The query holds the disc id, the track count, one offset per track and the total seconds: 8
    // fields for 5 tracks. The first offset is 150 because offsets are the lsn plus the 150-sector
    // lead-in.
    const QStringList q = cddbQuery(toc).split(' ');
    ASSERT_EQ(q.size(), 2 + 5 + 1);
    EXPECT_EQ(q[1], "5");
    EXPECT_EQ(q[2], "150");
#ifdef VASKELO_HAVE_LIBCDDB
    // When libcddb is available, it computes the id from the same offsets and the length in
    // seconds, and both ids must match.
    cddb_disc_t* disc = cddb_disc_new();
    for (const CdTrack& t : toc.tracks) {
        cddb_track_t* tr = cddb_track_new();
        cddb_track_set_frame_offset(tr, t.firstLsn + 150);
        cddb_disc_add_track(disc, tr);
    }
    cddb_disc_set_length(disc, (toc.leadoutLsn + 150) / 75);
    cddb_disc_calc_discid(disc);
    EXPECT_EQ(cddbDiscId(toc), quint32(cddb_disc_get_discid(disc)));
    cddb_disc_destroy(disc);
#endif
    const QString id = musicBrainzDiscId(toc);
    // 28 characters, the length of a MusicBrainz disc id, which is a SHA-1 digest in base64.
    EXPECT_EQ(id.size(), 28);
    EXPECT_EQ(musicBrainzDiscId(toc), id);
    // A data track at the end is outside the audio session and changes the id.
    EXPECT_NE(musicBrainzDiscId(fakeToc(6, 6)), musicBrainzDiscId(fakeToc(6)));
    // A disc whose only track is data has no audio session and gets no id.
    EXPECT_TRUE(musicBrainzDiscId(fakeToc(1, 1)).isEmpty());
}

} // namespace
