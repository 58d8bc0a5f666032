// The cut operations' command building without running ffmpeg: number formats, concat
// quoting, output names, the ranges kept when cuts are removed (also with cut numbers out of
// time order), the part numbering and the argument lists of every format.
#include "cutmodule/CutOperations.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// True when needle appears in hay as one unbroken run of arguments.
bool containsRun(const QStringList& hay, const QStringList& needle) {
    // Slides a window of needle.size() arguments along hay, and the bound keeps mid() inside the
    // list. For example, with hay {a, b, c} and needle {b, c}, i takes the values 0 and 1, and at
    // 1 the window is {b, c}. An empty needle matches at i = 0.
    for (qsizetype i = 0; i + needle.size() <= hay.size(); ++i)
        if (hay.mid(i, needle.size()) == needle)
            return true;
    // Also reached when needle is longer than hay, because then the loop never runs.
    return false;
}

// Prints each range as "start-stop" and joins them with spaces, so a whole list can be compared as
// one string. QString::arg prints 10.0 as "10", and an empty list gives "".
QString ranges(const QList<TAudioRange>& list) {
    QStringList out;
    for (const TAudioRange& r : list)
        out << QStringLiteral("%1-%2").arg(r.StartSec).arg(r.StopSec);
    return out.join(QLatin1Char(' '));
}

} // namespace

// SecToFfmpeg writes six fixed decimals, so 3599.9999994 rounds to 3599.999999 and not to 3600.
// secondsText3 keeps three decimals. FFConcatQuote wraps the path in single quotes and turns each
// inner quote into '\'' (close the quote, an escaped quote, open again).
TEST(CutOperationsTest, NumbersAndQuoting) {
    EXPECT_EQ(SecToFfmpeg(83.5), QStringLiteral("83.500000"));
    EXPECT_EQ(SecToFfmpeg(0), QStringLiteral("0.000000"));
    EXPECT_EQ(SecToFfmpeg(3599.9999994), QStringLiteral("3599.999999"));
    EXPECT_EQ(secondsText3(10.0005), QStringLiteral("10.001"));
    EXPECT_EQ(secondsText3(7), QStringLiteral("7.000"));
    EXPECT_EQ(FFConcatQuote(QStringLiteral("/a/b.mp3")), QStringLiteral("'/a/b.mp3'"));
    EXPECT_EQ(FFConcatQuote(QStringLiteral("/O'Brien/it's.mp3")),
              QStringLiteral("'/O'\\''Brien/it'\\''s.mp3'"));
}

// cutOutputPath puts the source's base name in the output folder. Remove and Merge add -cut or
// -merged and end in lower-case .mp3. Singles add SingleCut and the number and keep the extension
// as written. "a.b.Flac" shows that only the last dot starts the extension.
TEST(CutOperationsTest, OutputNames) {
    const QString d = QStringLiteral("/rec/");
    struct Case {
        CutOperation op;
        const char* source;
        int nr;
        const char* expected;
    } cases[] = {
        {CutOperation::Remove, "/m/Song.MP3", 0, "/rec/Song-cut.mp3"},
        {CutOperation::Merge, "/m/Song.MP3", 0, "/rec/Song-merged.mp3"},
        {CutOperation::Singles, "/m/Song.MP3", 1, "/rec/Song-SingleCut1.MP3"},
        {CutOperation::Singles, "/m/a.b.Flac", 10, "/rec/a.b-SingleCut10.Flac"},
        {CutOperation::Remove, "/m/it's \"x\".wav", 0, "/rec/it's \"x\"-cut.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutOutputPath(c.op, d, QString::fromUtf8(c.source), c.nr),
                  QString::fromUtf8(c.expected))
            << c.source;
    // The extension is matched without regard to case. m4a is refused, and a bare "mp3" with no
    // dot is not taken as a source.
    EXPECT_TRUE(isCutSource(QStringLiteral("x.WMA")));
    EXPECT_FALSE(isCutSource(QStringLiteral("x.m4a")));
    EXPECT_FALSE(isCutSource(QStringLiteral("mp3")));
}

// keepList returns what is left of [0, total] once the cuts are taken out. The result is sorted by
// time whatever the cut numbers, overlapping or nested cuts count as one, ends past total are
// clipped, and cuts that cover everything leave "".
TEST(CutOperationsTest, KeepList) {
    struct Case {
        QList<TAudioRange> cuts;
        double total;
        const char* expected;
    } cases[] = {
        {{{10, 20}, {100, 130}}, 300, "0-10 20-100 130-300"},
        {{{0, 10}}, 60, "10-60"},
        {{{50, 60}}, 60, "0-50"},
        {{{0, 30}, {30, 60}}, 60, ""},
        // Numbers out of time order: cut 1 lies after cut 2.
        {{{100, 130}, {10, 20}}, 300, "0-10 20-100 130-300"},
        // Overlapping and nested cuts are joined.
        {{{10, 40}, {20, 30}, {35, 50}}, 100, "0-10 50-100"},
        // A stored end beyond the title's length.
        {{{90, 120}}, 100, "0-90"},
    };
    // For example, the first case takes 10-20 and 100-130 out of 300 and keeps 0-10, 20-100 and
    // 130-300.
    for (const Case& c : cases)
        EXPECT_EQ(ranges(keepList(c.cuts, c.total)), QString::fromLatin1(c.expected)) << c.expected;
}

// The keep ranges here are 0-1, 5-5.01 and 8-20. The 0.01 s range is dropped, and the remaining
// parts are still numbered part0 and part1, with no gap.
TEST(CutOperationsTest, PartsSkipShortRangesWithoutGapsInTheirNumbers) {
    // The keep range between the cuts is 0.01 s long.
    const auto parts = cutParts(true, true, QStringLiteral("/m/x.mp3"), {{1, 5}, {5.01, 8}}, 20,
                                QStringLiteral("/rec/Temp/"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].file, QStringLiteral("/rec/Temp/part0.mp3"));
    EXPECT_EQ(parts[1].file, QStringLiteral("/rec/Temp/part1.mp3"));
    EXPECT_EQ(ranges({parts[0].range, parts[1].range}), QStringLiteral("0-1 8-20"));

    // Merge keeps the given (cut-number) order.
    const auto merged = cutParts(true, false, QStringLiteral("/m/x.ogg"), {{20, 25}, {5, 8}}, 60,
                                 QStringLiteral("/t/"));
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(ranges({merged[0].range, merged[1].range}), QStringLiteral("20-25 5-8"));
    // A part's -ss and -to use SecToFfmpeg's six-decimal form, and they follow the cut-number
    // order, not time.
    EXPECT_TRUE(containsRun(merged[0].args, {"-ss", "20.000000", "-to", "25.000000"}));

    // An unsupported extension (.m4a) gives no parts, and so do cuts that cover the whole 10 s
    // title.
    EXPECT_TRUE(
        cutParts(true, true, QStringLiteral("/m/x.m4a"), {{1, 2}}, 10, QStringLiteral("/t/"))
            .isEmpty());
    EXPECT_TRUE(
        cutParts(true, true, QStringLiteral("/m/x.mp3"), {{0, 10}}, 10, QStringLiteral("/t/"))
            .isEmpty());
}

// codec holds the options expected when writing a part or a single, and concat those for the
// joining run. At the join, only FLAC repeats the stream selection and sample format, WMA keeps
// rate and channels, and MP3, Ogg and WAV give just the encoder and its quality.
TEST(CutOperationsTest, ArgumentListsPerFormat) {
    struct Case {
        const char* ext;
        QStringList codec;
        QStringList concat;
    } cases[] = {
        {".mp3",
         {"-c:a", "libmp3lame", "-b:a", "320k", "-ar", "44100", "-ac", "2"},
         {"-c:a", "libmp3lame", "-b:a", "320k"}},
        {".flac",
         {"-c:a", "flac", "-ar", "44100", "-ac", "2", "-sample_fmt", "s16"},
         {"-vn", "-sn", "-dn", "-map", "0:a:0", "-c:a", "flac", "-ar", "44100", "-ac", "2",
          "-sample_fmt", "s16"}},
        {".ogg",
         {"-c:a", "libvorbis", "-qscale:a", "5", "-ar", "44100", "-ac", "2"},
         {"-c:a", "libvorbis", "-qscale:a", "5"}},
        {".wma",
         {"-c:a", "wmav2", "-b:a", "192k", "-ar", "44100", "-ac", "2"},
         {"-c:a", "wmav2", "-b:a", "192k", "-ar", "44100", "-ac", "2"}},
        {".wav", {"-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2"}, {"-c:a", "pcm_s16le"}},
    };
    // A source name that a shell would split or expand reaches ffmpeg as one argument.
    const QString src = QString::fromUtf8("/m/a 'b' \"c\" $d\nд");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const QString ext = QString::fromLatin1(c.ext);
        // The awkward source name is one list element. ffmpeg receives it through an argument
        // list, so nothing has to be quoted.
        const QStringList part =
            partArguments(ext, src + ext, 1.5, 2.25, QStringLiteral("/t/part0") + ext, false);
        // Input first, then -ss and -to with six decimals, then only the first audio stream
        // (0:a:0), with video, subtitles and data dropped, and then the format's codec options.
        EXPECT_TRUE(
            containsRun(part, QStringList{"-i", src + ext, "-ss", "1.500000", "-to", "2.250000",
                                          "-vn", "-sn", "-dn", "-map", "0:a:0"} +
                                  c.codec + QStringList{"/t/part0" + ext}))
            << part.join(' ').toStdString();
        // The part file must be the last argument.
        EXPECT_EQ(part.last(), QStringLiteral("/t/part0") + ext);

        // A single file overwrites its target (-y), writes its times with three decimals and maps
        // every audio stream (0:a), not only the first.
        const QStringList single =
            singleArguments(ext, src + ext, 1.5, 2.25, QStringLiteral("/o/x") + ext, false);
        EXPECT_EQ(single.first(), QStringLiteral("-y"));
        EXPECT_TRUE(containsRun(
            single, QStringList{"-i", src + ext, "-ss", "1.500", "-to", "2.250", "-map", "0:a"} +
                        c.codec + QStringList{"/o/x" + ext}));

        // The concat run reads the list with -f concat. "-safe 0" lets the list name absolute
        // paths.
        const QStringList concat = concatArguments(ext, QStringLiteral("/rec/Temp/concat.txt"),
                                                   QStringLiteral("/rec/x") + ext, false);
        EXPECT_TRUE(containsRun(concat, QStringList{"-y"}));
        EXPECT_TRUE(containsRun(
            concat, QStringList{"-f", "concat", "-safe", "0", "-i", "/rec/Temp/concat.txt"} +
                        c.concat + QStringList{"/rec/x" + ext}));
        // Stream copy is for MP3 only; other formats keep their encoder.
        const QStringList copy =
            partArguments(ext, src + ext, 1.5, 2.25, QStringLiteral("/t/p") + ext, true);
        // With stream copy asked for, "-c:a copy" appears only for .mp3.
        EXPECT_EQ(containsRun(copy, {"-c:a", "copy"}), ext == QLatin1String(".mp3"));
    }
    // An extension with no known codec gives an empty argument list.
    EXPECT_TRUE(partArguments(QStringLiteral(".aac"), QStringLiteral("/x.aac"), 0, 1,
                              QStringLiteral("/p.aac"), false)
                    .isEmpty());
}

// The list is a header line and then one "file" line for each part, quoted by FFConcatQuote. An
// empty part list leaves only the header.
TEST(CutOperationsTest, ConcatList) {
    const QString dir = QStringLiteral("/rec/O'Brien/Temp/");
    const QByteArray text = concatListText({dir + "part0.mp3", dir + "part1.mp3"}, dir);
    EXPECT_EQ(text, QByteArray("ffconcat version 1.0\n"
                               "file '/rec/O'\\''Brien/Temp/part0.mp3'\n"
                               "file '/rec/O'\\''Brien/Temp/part1.mp3'\n"));
    EXPECT_EQ(concatListText({}, dir), QByteArray("ffconcat version 1.0\n"));
    // ffmpeg reads the list line by line: a folder with a line break is named relative to it.
    const QString odd = QString::fromUtf8("/rec/a\nб/Temp/");
    // The entry is then the bare file name in quotes, relative to the list's own folder.
    EXPECT_EQ(concatListText({odd + "part0.wav"}, odd),
              QByteArray("ffconcat version 1.0\nfile 'part0.wav'\n"));
    const QString utf = QString::fromUtf8("/rec/Ärger/Temp/");
    // Non-ASCII folder names are written as UTF-8 bytes.
    EXPECT_TRUE(concatListText({utf + "part0.wav"}, utf).contains("\xc3\x84rger"));
}

// GenerateFFmpegConcatScript builds the same parts as cutParts and writes the list file. Cuts
// 10-20 and 100-130 in 300 s give three parts: 0-10, 20-100 and 130-300.
TEST(CutOperationsTest, ConcatListIsWrittenWithTheParts) {
    testsupport::ScratchHome home;
    const QString temp = home.path() + QStringLiteral("Temp/");
    ASSERT_TRUE(QDir().mkpath(temp));
    QString error;
    auto parts =
        GenerateFFmpegConcatScript(true, true, QStringLiteral("/m/x.wav"), {{10, 20}, {100, 130}},
                                   300, temp, temp + QStringLiteral("concat.txt"), &error);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(testsupport::readFile(temp + QStringLiteral("concat.txt")),
              concatListText({temp + "part0.wav", temp + "part1.wav", temp + "part2.wav"}, temp));
    // Cuts covering the whole title: no parts, and the list holds only its first line.
    parts = GenerateFFmpegConcatScript(true, true, QStringLiteral("/m/x.wav"), {{0, 300}}, 300,
                                       temp, temp + QStringLiteral("concat.txt"), &error);
    // With no parts, the file is still written, and it now holds just the header, replacing the
    // earlier three-line list.
    EXPECT_TRUE(parts.isEmpty());
    EXPECT_EQ(testsupport::readFile(temp + QStringLiteral("concat.txt")),
              QByteArray("ffconcat version 1.0\n"));
    // A list that cannot be written gives no parts and says why.
    parts = GenerateFFmpegConcatScript(true, true, QStringLiteral("/m/x.wav"), {{1, 2}}, 300, temp,
                                       temp + QStringLiteral("no/such/concat.txt"), &error);
    // The folder "no/such" does not exist, so writing fails, the parts are dropped and error is
    // filled.
    EXPECT_TRUE(parts.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
