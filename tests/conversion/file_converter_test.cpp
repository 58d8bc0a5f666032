// The conversion batch over generated files: every target format as ffprobe sees it,
// awkward names, cancelling while ffmpeg runs, and bad input that must not stop the batch
// or lose what was converted.
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/Texts.h"
#include "conversion/FileConverter.h"
#include "conversion/PlaylistRows.h"
#include "playlist/PlaylistModel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

// What one ffprobe run reports about the first audio stream and the file; zero and empty stay when
// ffprobe gives nothing.
struct Probe {
    QString codec;
    double duration = 0;
    int sampleRate = 0;
    QString title;
};

// ffprobe writes rate and duration as JSON strings, hence the conversions from text below.
Probe probe(const QString& path) {
    const auto r =
        run(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "a:0", "-show_entries",
             "stream=codec_name,sample_rate:stream_tags=title:format=duration:format_tags=title",
             "-of", "json", path});
    // An EXPECT, not an ASSERT, so the helper can still return; a failed probe yields an empty
    // Probe that fails the caller's checks.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonObject s = o["streams"].toArray().at(0).toObject();
    const QJsonObject f = o["format"].toObject();
    Probe p;
    p.codec = s["codec_name"].toString();
    p.sampleRate = s["sample_rate"].toString().toInt();
    p.duration = f["duration"].toString().toDouble();
    // Ogg keeps its comments on the stream, the other containers on the file.
    for (const QJsonObject& tags : {f["tags"].toObject(), s["tags"].toObject()})
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it.key().compare("title", Qt::CaseInsensitive) == 0)
                p.title = it.value().toString();
    return p;
}

// What the batch reported, in order.
struct Recorder {
    QStringList informed;
    QStringList asked;
    QList<ConvertOutcome> done;
    QList<QPair<QString, QString>> progress;
    QList<QPair<QString, QString>> tagged;
    QList<bool> running;
    QString finishedText;
    // -2 stays as long as finished has not been called, so a missing report cannot pass for a row.
    int finishedRow = -2;

    // Replaces every callback of the batch with a recorder: confirm answers confirmAnswer,
    // askSwitch always answers No so the batch never moves to another folder, and the tag step
    // only records the pair and reports Written without touching any file.
    void attach(FileConverter& c, bool confirmAnswer = true) {
        c.ui.confirm = [this, confirmAnswer](const QString& q) {
            asked << q;
            return confirmAnswer;
        };
        c.ui.askSwitch = [](const QString&) { return false; };
        c.ui.inform = [this](const QString& t) { informed << t; };
        c.ui.showProgress = [this](const QString& a, const QString& b) { progress.append({a, b}); };
        c.ui.runningChanged = [this](bool on) { running << on; };
        c.ui.finished = [this](int row, const QString& t) {
            finishedRow = row;
            finishedText = t;
        };
        c.ui.titleDone = [this](const ConvertOutcome& o) { done << o; };
        c.tagTransfer = [this](const QString& in, const QString& out) {
            tagged.append({in, out});
            return TagCarryOver{TagCarryOver::Written, QString()};
        };
    }
};

class FileConverterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // StartAndWait keeps an event loop running only when there is an application.
        static int argc = 1;
        static char name[] = "file_converter_test";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing it down after the static objects of Qt crashes at exit.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    }

    // Each test uses the ffmpeg from the build folder and a conversion folder in its own scratch
    // home; Language 1 makes the messages German, as the expected texts are.
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        AppPath = testsupport::buildDir() + "/";
        ffmpegpath = AppPath + "ffmpeg/";
        prgffmpeg = ffmpegpath + "ffmpeg";
        src_ = home_.path() + "src/";
        ConvertDirectory = home_.path() + "converted";
        ASSERT_TRUE(QDir().mkpath(src_));
        ASSERT_TRUE(QDir().mkpath(ConvertDirectory));
        Language = 1;
    }

    QString out(const QString& name) const { return ConvertDirectory + "/" + name; }

    // Files ffmpeg left under a name of its own in the conversion folder.
    QStringList leftovers() const {
        // Matches any name containing the marker, hidden files included, so an empty list means no
        // partial output is left.
        return QDir(ConvertDirectory).entryList(QDir::Files | QDir::Hidden).filter(".vaskelo-part");
    }

    testsupport::ScratchHome home_;
    QString src_;
};

// An MP3 with a title and an attached cover picture.
bool makeTaggedSource(const QString& path, const QString& dir) {
    // The cover is made outside the source folder, so it never appears among the titles.
    const QString cover = dir + "cover.png";
    if (run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v",
                       "1", cover})
            .exitCode != 0)
        return false;
    // Audio from a sine source and the picture mapped as an attached cover, written with ID3v2.3
    // and a title and artist.
    const auto r = run("ffmpeg", {"-v",
                                  "error",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=440:sample_rate=44100:duration=2",
                                  "-i",
                                  cover,
                                  "-map",
                                  "0:a",
                                  "-map",
                                  "1:v",
                                  "-ac",
                                  "2",
                                  "-c:a",
                                  "libmp3lame",
                                  "-c:v",
                                  "copy",
                                  "-disposition:v",
                                  "attached_pic",
                                  "-id3v2_version",
                                  "3",
                                  "-metadata",
                                  "title=Testtitel",
                                  "-metadata",
                                  "artist=Vaskelo",
                                  path});
    // The error text is shown here; the caller asserts on the returned bool.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0;
}

TEST_F(FileConverterTest, EveryTargetFormatFromATaggedSourceWithCover) {
    ASSERT_TRUE(makeTaggedSource(src_ + "Quelle.mp3", home_.path()));
    // The source's duration is the reference each converted file must match within 0.1 s.
    const Probe in = probe(src_ + "Quelle.mp3");
    const struct {
        const char* target;
        const char* codec;
        int rate; // FLAC keeps the source's rate, the others take "-ar"
    } cases[] = {{".wav", "pcm_s16le", 48000},
                 {".flac", "flac", 44100},
                 {".ogg", "vorbis", 48000},
                 {".mp3", "mp3", 48000},
                 {".wma", "wmav2", 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ConvertRowList rows;
        rows.addPath(src_ + "Quelle.mp3");
        FileConverter conv;
        Recorder rec;
        rec.attach(conv);
        // f_convert returns true once a run has started, whatever happens to the titles.
        ASSERT_TRUE(conv.f_convert(c.target, rows));
        const QString target = out(QString("Quelle") + c.target);
        ASSERT_EQ(rec.done.size(), 1);
        EXPECT_EQ(rec.done[0].status, ConvertOutcome::Converted)
            << rec.done[0].message.toStdString();
        EXPECT_EQ(rec.done[0].target, target);
        // A converted row is unticked, so a later run passes it over.
        EXPECT_FALSE(rows.checked(0));
        const Probe p = probe(target);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.sampleRate, c.rate);
        EXPECT_NEAR(p.duration, in.duration, 0.1);
        // "-map_metadata 0" carries the fields over even before the tag transfer runs.
        EXPECT_EQ(p.title, "Testtitel");
        ASSERT_EQ(rec.tagged.size(), 1);
        // The tag step gets the source and the final target name, once per converted title.
        EXPECT_EQ(rec.tagged[0], qMakePair(src_ + "Quelle.mp3", target));
        // One progress report per title, with its position and the conversion folder joined with
        // the target extension.
        EXPECT_EQ(rec.progress, (QList<QPair<QString, QString>>{
                                    {"Position 1", ConvertDirectory + "/" + c.target}}));
        // running is switched on once at the start and off once at the end.
        EXPECT_EQ(rec.running, (QList<bool>{true, false}));
        EXPECT_EQ(rec.finishedText, "- fertig -");
        EXPECT_EQ(rec.finishedRow, 0);
        EXPECT_TRUE(rec.informed.isEmpty()) << rec.informed.join("; ").toStdString();
        // No partial file may be left once the title is converted.
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(FileConverterTest, NameWithEveryAwkwardCharacter) {
    // The name starts with '-' and holds quotes, shell characters, a backslash, a newline and
    // non-Latin letters; only the extension may change, ".Wav" to ".ogg".
    const QString name =
        QString::fromUtf8("-it's \"odd\" $HOME `x` \\ %d;&|*?<>:\n Ünïcödé 日本 Ελλάδα.Wav");
    ASSERT_TRUE(testsupport::makeTone(src_ + name, 1.0));
    ConvertRowList rows;
    rows.addPath(src_ + name);
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);
    ASSERT_TRUE(conv.f_convert(".ogg", rows));
    ASSERT_EQ(rec.done.size(), 1);
    EXPECT_EQ(rec.done[0].status, ConvertOutcome::Converted) << rec.done[0].message.toStdString();
    const QString target =
        out(QString::fromUtf8("-it's \"odd\" $HOME `x` \\ %d;&|*?<>:\n Ünïcödé 日本 Ελλάδα.ogg"));
    EXPECT_EQ(rec.done[0].target, target);
    EXPECT_EQ(probe(target).codec, "vorbis");
    EXPECT_NEAR(probe(target).duration, 1.0, 0.05);
    // Exactly one file in the folder: no part file left and nothing written under another name.
    EXPECT_EQ(QDir(ConvertDirectory).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(FileConverterTest, CancelWhileFfmpegRunsStopsAfterTheCurrentTitle) {
    for (const char* n : {"eins.wav", "zwei.wav", "drei.wav"})
        ASSERT_TRUE(testsupport::makeTone(src_ + n, 10.0));
    ConvertRowList rows;
    for (const char* n : {"eins.wav", "zwei.wav", "drei.wav"})
        rows.addPath(src_ + n);
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);

    // Press Stop once ffmpeg is writing the first title: the timer can only fire because the
    // wait for ffmpeg keeps the event loop running.
    bool stoppedDuringFfmpeg = false;
    QTimer stop;
    // Checked every 2 ms while the event loop runs during the wait.
    stop.setInterval(2);
    bool nestedRunRefused = false;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        // A part file and no finished title mean ffmpeg is writing the first title.
        if (!leftovers().isEmpty() && rec.done.isEmpty()) {
            ConvertRowList other;
            other.addPath(src_ + "eins.wav");
            // A second run started from inside the first must be refused and leave its row ticked.
            nestedRunRefused = !conv.f_convert(".ogg", other) && other.checked(0);
            stoppedDuringFfmpeg = true;
            conv.requestCancel();
            // Stopped so the cancel is requested only once.
            stop.stop();
        }
    });
    stop.start();
    // Still true: the run started, and the cancel ends it after the current title.
    ASSERT_TRUE(conv.f_convert(".mp3", rows));
    stop.stop();

    ASSERT_TRUE(stoppedDuringFfmpeg);
    EXPECT_TRUE(nestedRunRefused);
    ASSERT_EQ(rec.done.size(), 1);
    EXPECT_EQ(rec.done[0].status, ConvertOutcome::Converted);
    // The first title was written in full, not cut short by the cancel.
    EXPECT_NEAR(probe(out("eins.mp3")).duration, 10.0, 0.1);
    EXPECT_FALSE(rows.checked(0));
    EXPECT_TRUE(rows.checked(1));
    EXPECT_TRUE(rows.checked(2));
    // The second title was never begun.
    EXPECT_FALSE(QFileInfo::exists(out("zwei.mp3")));
    EXPECT_EQ(rec.finishedText, "Vorgang wurde abgebrochen");
    // Once f_convert returns, the converter is idle again and accepts a new run.
    EXPECT_FALSE(conv.converting());

    // A new run clears the request and does the rest.
    Recorder rec2;
    rec2.attach(conv);
    // Row 0 is unticked, so the new run converts only the two titles left.
    ASSERT_TRUE(conv.f_convert(".mp3", rows));
    EXPECT_EQ(rec2.done.size(), 2);
    EXPECT_EQ(rec2.finishedRow, 1);
    EXPECT_EQ(rec2.finishedText, "- fertig -");
}

TEST_F(FileConverterTest, BadInputIsReportedAndTheBatchGoesOn) {
    ASSERT_TRUE(testsupport::makeTone(src_ + "gut.wav", 1.0));
    // A ".wav" name holding 4096 bytes of 'x', which ffmpeg cannot decode.
    QFile junk(src_ + "kaputt.wav");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // An empty file of a type the batch does not convert.
    QFile txt(src_ + "notiz.txt");
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.close();
    // An earlier conversion of the unreadable title's name must survive its failure.
    QFile old(out("kaputt.mp3"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier result");
    old.close();

    ConvertRowList rows;
    // "fehlt.wav" is never created.
    for (const char* n : {"kaputt.wav", "fehlt.wav", "notiz.txt", "gut.wav"})
        rows.addPath(src_ + n);
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);
    ASSERT_TRUE(conv.f_convert(".mp3", rows));

    // One outcome per row, in row order: ffmpeg failure, missing file, skipped type, converted.
    ASSERT_EQ(rec.done.size(), 4);
    EXPECT_EQ(rec.done[0].status, ConvertOutcome::Failed);
    EXPECT_EQ(rec.done[1].status, ConvertOutcome::Failed);
    EXPECT_EQ(rec.done[2].status, ConvertOutcome::Skipped);
    EXPECT_EQ(rec.done[3].status, ConvertOutcome::Converted);
    // Only the two failures are reported; the skipped text file is passed over silently.
    EXPECT_EQ(rec.informed, (QStringList{"ffmpeg konnte " + src_ + "kaputt.wav nicht konvertieren",
                                         "kann " + src_ + "fehlt.wav nicht finden"}));
    // Failed titles stay ticked; the skipped and the converted one are done.
    EXPECT_TRUE(rows.checked(0));
    EXPECT_TRUE(rows.checked(1));
    EXPECT_FALSE(rows.checked(2));
    EXPECT_FALSE(rows.checked(3));
    // The failed conversion left the earlier file of the same target name as it was.
    QFile kept(out("kaputt.mp3"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier result");
    EXPECT_EQ(probe(out("gut.mp3")).codec, "mp3");
    EXPECT_TRUE(leftovers().isEmpty());
    // The tag step runs only for the title that was converted.
    ASSERT_EQ(rec.tagged.size(), 1);
    EXPECT_EQ(rec.finishedText, "- fertig -");
}

TEST_F(FileConverterTest, UnwritableTargetFolder) {
    ASSERT_TRUE(testsupport::makeTone(src_ + "a.wav", 0.5));
    ASSERT_TRUE(testsupport::makeTone(src_ + "b.wav", 0.5));
    // A folder below a plain file can be neither created nor written, even for root.
    QFile blocker(home_.path() + "blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The target folder lies beneath the plain file just created.
    ConvertDirectory = home_.path() + "blocker/converted";
    ConvertRowList rows;
    rows.addPath(src_ + "a.wav");
    rows.addPath(src_ + "b.wav");
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);
    Language = 2;
    // Language 2 so the messages come in English.
    ASSERT_TRUE(conv.f_convert(".flac", rows));
    ASSERT_EQ(rec.done.size(), 2);
    for (const ConvertOutcome& o : rec.done)
        EXPECT_EQ(o.status, ConvertOutcome::Failed);
    // The first message names the folder that cannot be written; two messages arrive in all.
    EXPECT_EQ(rec.informed.value(0), "can't write to " + ConvertDirectory + "/");
    EXPECT_EQ(rec.informed.size(), 2);
    EXPECT_TRUE(rows.checked(0));
    EXPECT_TRUE(rows.checked(1));
    // The normal end text appears even though nothing was converted.
    EXPECT_EQ(rec.finishedText, "- done -");
}

TEST_F(FileConverterTest, SameNameFromTwoFoldersKeepsBothResults) {
    ASSERT_TRUE(QDir().mkpath(src_ + "x"));
    ASSERT_TRUE(QDir().mkpath(src_ + "y"));
    ASSERT_TRUE(testsupport::makeTone(src_ + "x/lied.wav", 0.5));
    ASSERT_TRUE(testsupport::makeTone(src_ + "y/lied.wav", 1.0));
    ConvertRowList rows;
    rows.addPath(src_ + "x/lied.wav");
    rows.addPath(src_ + "y/lied.wav");
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);
    ASSERT_TRUE(conv.f_convert(".ogg", rows));
    ASSERT_EQ(rec.done.size(), 2);
    EXPECT_EQ(rec.done[0].target, out("lied.ogg"));
    // The second title with the same name gets " (2)" before the extension.
    EXPECT_EQ(rec.done[1].target, out("lied (2).ogg"));
    EXPECT_NEAR(probe(out("lied.ogg")).duration, 0.5, 0.05);
    // The durations show each file holds its own source, so the second did not overwrite the
    // first.
    EXPECT_NEAR(probe(out("lied (2).ogg")).duration, 1.0, 0.05);
}

TEST_F(FileConverterTest, QuestionsBeforeConverting) {
    ASSERT_TRUE(testsupport::makeTone(src_ + "a.wav", 0.5));
    ASSERT_TRUE(testsupport::makeTone(src_ + "b.mp3", 0.5));
    ConvertRowList rows;
    rows.addPath(src_ + "a.wav");
    rows.addPath(src_ + "b.mp3");
    FileConverter conv;
    Recorder rec;
    // Every question is answered No.
    rec.attach(conv, /*confirmAnswer=*/false);
    // The target is accepted in upper case.
    ASSERT_TRUE(conv.f_convert(".FLAC", rows));
    // WAV to FLAC asks nothing; MP3 to FLAC asks, and No leaves it out but unticked.
    EXPECT_EQ(rec.asked, QStringList{"Soll wirklich mp3 in flac konvertiert werden?"});
    ASSERT_EQ(rec.done.size(), 2);
    EXPECT_EQ(rec.done[0].status, ConvertOutcome::Converted);
    EXPECT_EQ(rec.done[1].status, ConvertOutcome::Declined);
    // The declined title is unticked all the same, and no file is made for it.
    EXPECT_FALSE(rows.checked(1));
    EXPECT_FALSE(QFileInfo::exists(out("b.flac")));
}

TEST_F(FileConverterTest, TheSourceItselfIsNeverTheTarget) {
    ASSERT_TRUE(testsupport::makeTone(src_ + "same.mp3", 0.5));
    // The source's bytes before the run, to compare afterwards.
    const QByteArray before = [&] {
        QFile f(src_ + "same.mp3");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // With the conversion folder set to the source folder, MP3 to MP3 would write onto the source
    // itself.
    ConvertDirectory = src_;
    ConvertRowList rows;
    rows.addPath(src_ + "same.mp3");
    FileConverter conv;
    Recorder rec;
    // The same-format question is answered Yes, so the refusal comes from the batch's own check.
    rec.attach(conv, /*confirmAnswer=*/true);
    ASSERT_TRUE(conv.f_convert(".mp3", rows));
    ASSERT_EQ(rec.done.size(), 1);
    EXPECT_EQ(rec.done[0].status, ConvertOutcome::Failed);
    EXPECT_EQ(rec.informed,
              QStringList{"Quelle und Ziel sind dieselbe Datei: " + src_ + "same.mp3"});
    QFile f(src_ + "same.mp3");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The source is untouched.
    EXPECT_EQ(f.readAll(), before);
}

// A name that begins with blanks is used as the file system has it.
TEST_F(FileConverterTest, WalksThePlaylistModel) {
    ASSERT_TRUE(testsupport::makeTone(src_ + "  a.wav", 0.5));
    PlaylistModel model;
    // The playlist holds two rows; b.wav never exists on disk.
    model.append(rowForPath(src_ + "  a.wav", "1"));
    model.append(rowForPath(src_ + "b.wav", "2"));
    // Only the first row is ticked, so the second is never converted or reported.
    model.setChecked(0, true);
    // PlaylistRows lets the batch work on the playlist model directly.
    PlaylistRows rows(model);
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);
    ASSERT_TRUE(conv.f_convert(".wav", rows));
    ASSERT_EQ(rec.done.size(), 1);
    EXPECT_EQ(rec.done[0].source, src_ + "  a.wav");
    EXPECT_EQ(rec.done[0].status, ConvertOutcome::Converted);
    // The tick is cleared in the model itself.
    EXPECT_FALSE(model.row(0).checked);
    // The blanks at the start of the name carry over into the target name.
    EXPECT_EQ(probe(out("  a.wav")).codec, "pcm_s16le");
}

TEST_F(FileConverterTest, RunsThatDoNotStart) {
    ConvertRowList rows;
    rows.addPath(src_ + "a.wav");
    // The only row is unticked: nothing is selected.
    rows.setChecked(0, false);
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);
    EXPECT_FALSE(conv.f_convert(".mp3", rows));
    EXPECT_EQ(rec.informed, QStringList{"es wurde nichts ausgewählt"});
    // running is reported off once, never on, and no title is handled.
    EXPECT_EQ(rec.running, QList<bool>{false});
    EXPECT_TRUE(rec.done.isEmpty());

    ConvertRowList empty;
    Recorder rec2;
    rec2.attach(conv);
    // An empty list returns false without any message.
    EXPECT_FALSE(conv.f_convert(".mp3", empty));
    EXPECT_TRUE(rec2.informed.isEmpty());

    rows.setChecked(0, true);
    // With no ffmpeg folder the run does not start: one message, no running report, and the row
    // stays ticked.
    ffmpegpath = home_.path() + "nowhere/";
    Recorder rec3;
    rec3.attach(conv);
    EXPECT_FALSE(conv.f_convert(".mp3", rows));
    EXPECT_EQ(rec3.informed, QStringList{"kann " + ffmpegpath + " nicht finden"});
    EXPECT_TRUE(rec3.running.isEmpty());
    EXPECT_TRUE(rows.checked(0));
}

} // namespace

// Without a hook of its own the batch runs the real tag transfer, as the window and the
// command-line tool do; a transfer that fails is reported, not dropped.
TEST_F(FileConverterTest, TagTransferResultReachesTheUser) {
    ASSERT_TRUE(testsupport::makeTone(src_ + "plain.wav", 0.5));
    // Ogg Vorbis under a FLAC name: ffmpeg reads it by its content, the FLAC tag reader cannot.
    ASSERT_TRUE(testsupport::makeTone(src_ + "vorbis.flac", 0.5, 440, 44100, 2,
                                      {"-c:a", "libvorbis", "-f", "ogg"}));
    ASSERT_TRUE(makeTaggedSource(src_ + "tagged.mp3", home_.path()));
    ConvertRowList rows;
    for (const char* n : {"plain.wav", "vorbis.flac", "tagged.mp3"})
        rows.addPath(src_ + n);
    FileConverter conv;
    Recorder rec;
    rec.attach(conv);
    // Set after attach, so the real tag transfer replaces the recording one.
    conv.tagTransfer = carryTagsOver;
    Language = 2;
    ASSERT_TRUE(conv.f_convert(".ogg", rows));
    ASSERT_EQ(rec.done.size(), 3);
    for (const ConvertOutcome& o : rec.done)
        EXPECT_EQ(o.status, ConvertOutcome::Converted) << o.message.toStdString();
    // WAV to Ogg carries no tags; the result says so with a message.
    EXPECT_EQ(rec.done[0].tags.result, TagCarryOver::NotCarried);
    EXPECT_EQ(rec.done[0].tags.message, "No tags are carried over from WAV to OGG");
    // The Vorbis data under a FLAC name makes the tag transfer fail although the conversion itself
    // succeeded.
    EXPECT_EQ(rec.done[1].tags.result, TagCarryOver::Failed);
    EXPECT_TRUE(rec.done[1].tags.message.startsWith("The tags could not be carried over into " +
                                                    out("vorbis.ogg")))
        << rec.done[1].tags.message.toStdString();
    // The tagged MP3's tags are written into the Ogg file.
    EXPECT_EQ(rec.done[2].tags.result, TagCarryOver::Written);
    // Only the failure is shown; a pair of types without tags is no fault.
    EXPECT_EQ(rec.informed, QStringList{rec.done[1].tags.message});
}
