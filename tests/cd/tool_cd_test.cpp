// vaskelo-tool cd list and cd rip end to end on generated disc images, with local title
// servers: titles, lengths and data tracks; ripped audio equal to the disc sample for sample;
// tags and cover as mutagen reads them; unreadable tracks, bad devices and folders; and the
// full-disk and kill trials of a rip.
#include "cd/CdFixtures.h"
#include "cd/TitleLookup.h"
#include "support/BatchSupport.h"
#include "support/FaultInjection.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::jsonLines;

class ToolCdTest : public ::testing::Test {
protected:
    // Both lookups are off by default, so no test contacts a title server unless it writes
    // settings that enable one.
    void SetUp() override {
        testsupport::coreApp();
        ASSERT_TRUE(home_.ok());
        disc_ = cdtest::threeTracks(home_.path());
        out_ = home_.path() + "out";
        settings("MusicBrainzEnabled=0\nCDDBEnabled=0\n");
    }
    void settings(const QString& lines) {
        // The whole ini is rewritten on each call, so every call must repeat all the keys it
        // needs.
        testsupport::writeFile(home_.path() + "vaskelo.ini", ("[settings]\n" + lines).toUtf8());
    }
    // Runs the tool while this process's event loop serves the local servers.
    testsupport::RunResult tool(const QStringList& args) {
        // The wait polls through runUntil instead of blocking, for up to 120000 ms.
        QProcess p;
        p.start(testsupport::toolPath(), args);
        testsupport::RunResult r;
        r.started = p.waitForStarted();
        testsupport::runUntil([&] { return p.state() == QProcess::NotRunning; }, 120000);
        // A crash gives -1, so it can't be taken for the tool's own exit code 1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    QJsonObject list(const QString& device, const QStringList& extra = {}) {
        // A non-zero exit is recorded as a failure, but stdout is still parsed so the test can go
        // on; unparsable output gives an empty object.
        const auto r = tool(QStringList{"cd", "list", device} + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
    QString mutagen(const QString& file) {
        // Prints title, album, track, album artist, artist, date, picture count and length rounded
        // to 0.1 s, joined by '|'. Each tag is looked up under its ID3 frame name first and then
        // its Vorbis name, and pictures are counted from FLAC pictures or from APIC or
        // metadata_block_picture keys.
        return testsupport::python3(
            "import mutagen,sys\nf=mutagen.File(sys.argv[1])\nt=f.tags\n"
            "def g(*k):\n"
            "  for x in k:\n"
            "    if t is not None and x in t: v=t[x]; return str(v[0] if isinstance(v,list) else "
            "v)\n"
            "  return ''\n"
            "pics=len(getattr(f,'pictures',[])) or len([k for k in (t.keys() if t else []) if "
            "k.startswith('APIC') or k.lower()=='metadata_block_picture'])\n"
            "print('|'.join([g('TIT2','title'),g('TALB','album'),g('TRCK','tracknumber'),"
            "g('TPE2','albumartist'),g('TPE1','artist'),g('TDRC','date'),str(pics),str(round(f."
            "info.length,1))]))",
            {file});
    }
    testsupport::ScratchHome home_;
    cdtest::CdImage disc_;
    QString out_;
    QByteArray coverAnswer_;
};

// Unlike the lookup tests, this entry has no DISCID line, and its titles hold characters that the
// list output strips.
const QByteArray kEntry =
    cdtest::xmcd("DTITLE=Some Band / Some Album\nDYEAR=2004\nDGENRE=Folk\n"
                 "TTITLE0=Hey! What?\nTTITLE1=Long title, \nTTITLE1=second half\n"
                 "TTITLE12=Not two\nTTITLE2=A/B \"q\" Добрый\n");

// Without a lookup every title is "TrackNN" and the source is "none". The second pass points the
// tool at a local CDDB server.
TEST_F(ToolCdTest, ListShowsTracksLengthsAndTitlesFromCddb) {
    QJsonObject o = list(disc_.cue);
    EXPECT_EQ(o["source"].toString(), "none");
    QJsonArray tracks = o["tracks"].toArray();
    ASSERT_EQ(tracks.size(), 3);
    EXPECT_EQ(tracks[0].toObject()["title"].toString(), "Track01");
    EXPECT_EQ(tracks[0].toObject()["seconds"].toInt(), 4); // 2.5 s and the next track's pregap
    EXPECT_EQ(tracks[1].toObject()["seconds"].toInt(), 3);
    EXPECT_EQ(tracks[2].toObject()["seconds"].toInt(), 1);

    cdtest::LocalServer cddb(cdtest::LocalServer::Http,
                             [](const QByteArray& r) { return cdtest::cddbAnswer(r, kEntry); });
    // CDDBEnabled is left out here, so CDDB takes its default setting, and the "cddb" source below
    // shows it was asked.
    settings(QString("MusicBrainzEnabled=0\nCDDBServer=127.0.0.1\nCDDBPort=%1\n").arg(cddb.port()));
    o = list(disc_.cue);
    EXPECT_EQ(o["source"].toString(), "cddb");
    // The " / " between artist and album loses its slash but keeps both spaces. Likewise "A/B
    // \"q\"" loses the slash and quotes, while the Cyrillic word is kept.
    EXPECT_EQ(o["album"].toString(), "Some Band  Some Album");
    EXPECT_EQ(o["year"].toString(), "2004");
    EXPECT_EQ(o["genre"].toString(), "Folk");
    tracks = o["tracks"].toArray();
    EXPECT_EQ(tracks[0].toObject()["title"].toString(), "Hey What");
    EXPECT_EQ(tracks[1].toObject()["title"].toString(), "Long title, second half");
    EXPECT_EQ(tracks[2].toObject()["title"].toString(), QString::fromUtf8("AB q Добрый"));
    EXPECT_EQ(tracks[2].toObject()["source"].toString(), "cddb");

    // "--no-lookup" asks no server.
    const int asked = int(cddb.requests().size());
    EXPECT_EQ(list(disc_.cue, {"--no-lookup"})["source"].toString(), "none");
    EXPECT_EQ(cddb.requests().size(), asked);
}

TEST_F(ToolCdTest, DataTracksAreMarkedAndDataOnlyDiscsRefused) {
    // One audio track of 440 and one data track of 200. The data track is flagged and its title
    // gets " (data)".
    const auto extra = cdtest::makeImage(home_.path(), "extra", {"audio:1:440", "data:200"});
    const QJsonArray tracks = list(extra.cue)["tracks"].toArray();
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_FALSE(tracks[0].toObject()["data"].toBool());
    EXPECT_TRUE(tracks[1].toObject()["data"].toBool());
    EXPECT_EQ(tracks[1].toObject()["title"].toString(), "Track02 (data)");

    // A disc with only data fails both list and rip with exit 1, and the rip creates no output
    // folder.
    const auto dataOnly = cdtest::makeImage(home_.path(), "dataonly", {"data:100"});
    auto r = tool({"cd", "list", dataOnly.cue});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("No Audio CD")) << r.err.toStdString();
    r = tool({"cd", "rip", dataOnly.cue, "--format", "wav", "--to", out_});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(out_));

    // No drive or no disc: a message, never a crash.
    ASSERT_EQ(mkfifo(QFile::encodeName(home_.path() + "fifo.cue").constData(), 0600), 0);
    for (const QString& device : {home_.path() + "missing.cue", home_.path() + "fifo.cue"}) {
        r = tool({"cd", "list", device});
        EXPECT_EQ(r.exitCode, 1) << device.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // An unknown format and a reversed range are argument errors, exit 2, unlike the exit 1 of
    // device or folder failures.
    EXPECT_EQ(tool({"cd", "rip", disc_.cue, "--format", "wma"}).exitCode, 2);
    EXPECT_EQ(tool({"cd", "rip", disc_.cue, "--format", "wav", "--tracks", "3-1"}).exitCode, 2);
}

TEST_F(ToolCdTest, WavAndFlacRipsEqualTheDiscSampleForSample) {
    for (const char* format : {"wav", "flac"}) {
        // A folder of its own per format: the album folder is named after the second of the
        // run, so two quick runs would share it.
        const QString to = out_ + "/" + format;
        // Each run must print one JSON line per track, three in all, before the files are checked.
        const auto r = tool({"cd", "rip", disc_.cue, "--format", format, "--to", to});
        const auto lines = jsonLines(r.out);
        ASSERT_EQ(lines.size(), 3) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0);
        for (int n = 1; n <= 3; ++n) {
            const QJsonObject o = lines[n - 1];
            EXPECT_EQ(o["track"].toInt(), n);
            EXPECT_TRUE(o["ok"].toBool());
            const QString file = o["file"].toString();
            EXPECT_TRUE(file.endsWith(QString("/0%1 - Track0%1.%2").arg(n).arg(format)))
                << file.toStdString();
            // Without titles the album folder is named after the time of the run.
            EXPECT_TRUE(QFileInfo(file).path().contains(
                QRegularExpression("/meine-aufnahme-\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d$")));
            // ffmpeg decodes the result to raw 16-bit samples, so WAV and FLAC are checked the
            // same way against the disc.
            const auto pcm =
                testsupport::run("ffmpeg", {"-v", "error", "-i", file, "-f", "s16le", "-"});
            EXPECT_TRUE(pcm.out == testsupport::readFile(disc_.raw(n))) << format << " track " << n;
            if (QString(format) == "wav") // the 44-byte header and then the disc's bytes
                EXPECT_EQ(QFileInfo(file).size(), 44 + QFileInfo(disc_.raw(n)).size());
        }
        // Only the results are left: no scratch WAV, no hidden part files.
        const QString folder = QFileInfo(lines[0]["file"].toString()).path();
        // Lists hidden files too, so a leftover part file would raise the count above 3.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3)
            << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    }
}

// Titles come from MusicBrainz and are sanitized for both file names and tags. The "1997-03-01"
// date is written as year 1997, and the cover given with --cover is embedded as exactly one
// picture.
TEST_F(ToolCdTest, EncodedRipsCarryTitlesFromMusicBrainzAndTheCover) {
    const cd::CdToc toc = cd::readToc(disc_.cue);
    const QByteArray id = cd::musicBrainzDiscId(toc).toLatin1();
    const QByteArray json = R"({"releases":[{"id":"r1","title":"Web Album","date":"1997-03-01",
        "artist-credit":[{"name":"Web Band"}],"media":[{"discs":[{"id":")" +
                            id + R"("}],"tracks":[
        {"position":1,"title":"Hey! What?"},{"position":2,"title":"Dos","artist-credit":[{"name":"Guest"}]},
        {"position":3,"title":"Tres"}]}]}]})";
    // The front-cover path is answered from the member coverAnswer_, so assigning it later changes
    // the answer without a new server.
    cdtest::LocalServer mb(cdtest::LocalServer::Http, [&](const QByteArray& path) {
        if (path == "/release/r1/front")
            return coverAnswer_;
        return path.startsWith("/ws/2/discid/" + id) ? json
                                                     : QByteArray("HTTP/1.0 404 Not Found\r\n\r\n");
    });
    // CDDB is off, so MusicBrainz on the local server is the only title source.
    settings(QString("CDDBEnabled=0\nMusicBrainzServer=%1\n").arg(mb.url()));
    const QString cover = home_.path() + "front.JPG";
    testsupport::writeFile(cover, testsupport::fakeJpeg(3000));
    for (const char* format : {"mp3", "ogg", "flac"}) {
        const auto r = tool({"cd", "rip", disc_.cue, "--format", format, "--to", out_, "--tracks",
                             "1,2", "--cover", cover});
        const auto lines = jsonLines(r.out);
        ASSERT_EQ(lines.size(), 2) << format << r.err.toStdString();
        const QString first = lines[0]["file"].toString();
        EXPECT_TRUE(first.endsWith(QString("/Web Band  Web Album/01 - Hey What.") + format))
            << first.toStdString();
        EXPECT_EQ(mutagen(first),
                  QString("Hey What|Web Band  Web Album|1|Web Band|Web Band|1997|1|4.5"))
            << format;
        // Track 2 takes "Guest" as its artist but keeps "Web Band" as album artist.
        EXPECT_EQ(mutagen(lines[1]["file"].toString()),
                  QString("Dos|Web Band  Web Album|2|Web Band|Guest|1997|1|3.0"))
            << format;
    }
    // With the user's consent the front cover comes from the Cover Art Archive; a broken
    // answer leaves the rip without a cover, with a warning.
    settings(QString("CDDBEnabled=0\nMusicBrainzServer=%1\nCoverArtServer=%1\n").arg(mb.url()));
    coverAnswer_ = testsupport::fakeJpeg(2000);
    auto r = tool({"cd", "rip", disc_.cue, "--format", "flac", "--to", out_ + "2", "--tracks", "2",
                   "--fetch-cover"});
    ASSERT_EQ(jsonLines(r.out).size(), 1) << r.err.toStdString();
    EXPECT_TRUE(mutagen(jsonLines(r.out)[0]["file"].toString()).endsWith("|1|3.0"));
    EXPECT_TRUE(mb.requests().contains("/release/r1/front"));
    // An HTML answer instead of a picture still rips successfully, with no picture (count 0) and a
    // warning naming the Cover Art Archive on stderr.
    coverAnswer_ = "<html>not a picture</html>";
    r = tool({"cd", "rip", disc_.cue, "--format", "flac", "--to", out_ + "3", "--tracks", "2",
              "--fetch-cover"});
    ASSERT_EQ(jsonLines(r.out).size(), 1) << r.err.toStdString();
    EXPECT_TRUE(jsonLines(r.out)[0]["ok"].toBool());
    EXPECT_TRUE(mutagen(jsonLines(r.out)[0]["file"].toString()).endsWith("|0|3.0"));
    EXPECT_TRUE(r.err.contains("Cover Art Archive")) << r.err.toStdString();

    // A cover that is no JPEG is refused before anything is read.
    testsupport::writeFile(home_.path() + "fake.jpg", "not a picture");
    // This run has no --tracks or --to; the file that is not a JPEG alone makes it fail with exit
    // 1.
    EXPECT_EQ(
        tool({"cd", "rip", disc_.cue, "--format", "flac", "--cover", home_.path() + "fake.jpg"})
            .exitCode,
        1);
}

TEST_F(ToolCdTest, UnwritableFolderGivesAMessageAndNoFiles) {
    // "afile" is a regular file, so "afile/sub" can't be created: exit 1, a message naming the
    // path and no JSON lines on stdout.
    testsupport::writeFile(home_.path() + "afile", "x");
    const auto r =
        tool({"cd", "rip", disc_.cue, "--format", "wav", "--to", home_.path() + "afile/sub"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("afile/sub")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// A disk that fills up or a kill: a track's file is whole or not there, never half.
TEST_F(ToolCdTest, AFailedRipLeavesNoHalfFile) {
    // A single track with no lookup keeps each run short and free of servers.
    const QStringList args = {"cd",       "rip", disc_.cue, "--format", "wav",
                              "--tracks", "3",   "--to",    out_,       "--no-lookup"};
    // The clean run records the tool's write counts, and failurePoints turns them into the faults
    // tried one by one below.
    testsupport::WriteCounts clean;
    auto r = testsupport::runWithFault(testsupport::toolPath(), args, {}, &clean);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QDir(out_).removeRecursively();
    const QByteArray expected = testsupport::readFile(disc_.raw(3));
    int failures = 0;
    for (const testsupport::Fault& f : testsupport::failurePoints(clean)) {
        SCOPED_TRACE(f.describe().toStdString());
        r = testsupport::runWithFault(testsupport::toolPath(), args, f);
        const bool killed =
            f.kind == testsupport::Fault::KillAt || f.kind == testsupport::Fault::KillAfterBytes;
        QStringList left;
        // Gathers every file, hidden ones included, from every album folder the faulted run left.
        for (const QString& d : QDir(out_).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& n : QDir(out_ + "/" + d).entryList(QDir::Files | QDir::Hidden))
                left << out_ + "/" + d + "/" + n;
        for (const QString& file : left) {
            // Track 3's file may exist only if it is whole. Other files are tolerated only after a
            // kill.
            if (file.endsWith("/03 - Track03.wav"))
                EXPECT_TRUE(testsupport::readFile(file).mid(44) == expected);
            else if (!killed)
                ADD_FAILURE() << "stray file " << file.toStdString();
        }
        // A fault that is not a kill must end in exit 1, leave no file and print an "error" JSON
        // line.
        if (!killed) {
            ++failures;
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(left.isEmpty());
            EXPECT_TRUE(r.out.contains("\"error\"")) << r.out.toStdString() << r.err.toStdString();
        }
        QDir(out_).removeRecursively();
    }
    // Requires at least four non-kill faults, so the check covers more than a single failing
    // write.
    EXPECT_GE(failures, 4);
}

} // namespace
