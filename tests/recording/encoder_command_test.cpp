// The encoder argument lists, the recording folder and file name, the presence test of the
// encoder in use, and the level meter's fall.
#include "base/Paths.h"
#include "recording/EncoderCommand.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace recording;

EncoderOptions options(Encoder e, int mode) {
    EncoderOptions o;
    o.encoder = e;
    o.stereoMode = mode;
    return o;
}

// Each case joins the list with blanks and compares it whole. MP3 reads "-" and writes to F; Ogg
// and FLAC write with "-o F" and read "-". WAV gives an empty list.
TEST(EncoderCommand, ArgumentListsForEachEncoderAndMode) {
    struct Case {
        EncoderOptions o;
        QString expected;
    };
    EncoderOptions mp3Cbr = options(Encoder::Mp3, JointStereo);
    // Turning VBR off switches the MP3 line from "-v --vbr-new -V 0" to "--cbr -b" with this
    // bitrate.
    mp3Cbr.mp3Vbr = false;
    mp3Cbr.mp3Bitrate = 192;
    EncoderOptions oggBest = options(Encoder::Ogg, Stereo);
    oggBest.oggVbr = true;
    // The quality index counts choices from -1 upward, so index 11 gives "-q 10" and index 0 gives
    // "-q -1".
    oggBest.oggQualityIndex = 11; // "10 (highest)"
    EncoderOptions oggLowest = options(Encoder::Ogg, Mono);
    oggLowest.oggVbr = true;
    oggLowest.oggQualityIndex = 0; // "-1 (lowest)"
    EncoderOptions oggManaged = options(Encoder::Ogg, DualChannel);
    // oggVbr keeps its default here, which yields a "--managed" line, and the blanks around the
    // bitrate are trimmed: " 320 " becomes "-b 320".
    oggManaged.oggBitrate = QStringLiteral(" 320 ");
    const Case cases[] = {
        {options(Encoder::Mp3, Mono), "-m m -v --vbr-new -V 0 - F"},
        {mp3Cbr, "-m j --cbr -b 192 - F"},
        {options(Encoder::Mp3, DualChannel), "-m d -v --vbr-new -V 0 - F"},
        {oggBest, "-C 2 -R 48000 --resample 48000 -q 10 -o F -"},
        {oggLowest, "--downmix --resample 48000 -q -1 -o F -"},
        {oggManaged, "-C 2 -R 48000 --managed -b 320 -o F -"},
        {options(Encoder::Flac, Mono),
         "--force-raw-format --endian=little --channels=1 --sign=signed --sample-rate=48000 "
         "--bps=16 -8 -V -A tukey(0,5) -o F -"},
        {options(Encoder::Flac, Stereo),
         "--force-raw-format --endian=little --channels=2 --sign=signed --sample-rate=48000 "
         "--bps=16 -8 -V -A tukey(0,5) -o F -"},
        {options(Encoder::Wav, Stereo), ""},
    };
    // Mono Ogg uses "--downmix" without "-C"/"-R", so it is fed a header; every other Ogg mode
    // declares raw samples with "-C 2 -R rate".
    for (const Case& c : cases)
        EXPECT_EQ(encoderArguments(c.o, 48000, QStringLiteral("F")).join(QLatin1Char(' ')),
                  c.expected);
    // Managed Ogg bitrates come into the range Vorbis has for the rate and channel count,
    // and a rate above 48 kHz is resampled for it; qualities stay within -1 to 10.
    EncoderOptions oggMonoDefault = options(Encoder::Ogg, Mono); // the stored defaults
    // The defaults traced below: mono at 44100 comes down to "-b 240", stereo at 96000 or 88200
    // stays at 400, and stereo at 22050 comes down to 180.
    EncoderOptions oggHigh = options(Encoder::Ogg, Stereo);
    EncoderOptions oggLow = options(Encoder::Ogg, JointStereo);
    // "32" is raised to 45 for stereo at 44100.
    oggLow.oggBitrate = QStringLiteral("32");
    EncoderOptions oggJunk = options(Encoder::Ogg, Mono);
    // A bitrate that is no number still gives a managed line: at 8000 Hz mono it becomes 42.
    oggJunk.oggBitrate = QStringLiteral("fast");
    EncoderOptions oggBeyond = options(Encoder::Ogg, Stereo);
    oggBeyond.oggVbr = true;
    // Index 15 lies past the last choice and comes out as "-q 10". With VBR at 96000 the resample
    // stays at 96000, unlike the managed lines, which halve 96000 and 88200.
    oggBeyond.oggQualityIndex = 15;
    const struct {
        EncoderOptions o;
        int rate;
        const char* expected;
    } oggCases[] = {
        {oggMonoDefault, 44100, "--downmix --managed -b 240 -o F -"},
        {oggHigh, 96000, "-C 2 -R 96000 --resample 48000 --managed -b 400 -o F -"},
        {oggHigh, 88200, "-C 2 -R 88200 --resample 44100 --managed -b 400 -o F -"},
        {oggHigh, 22050, "-C 2 -R 22050 --managed -b 180 -o F -"},
        {oggLow, 44100, "-C 2 -R 44100 --managed -b 45 -o F -"},
        {oggJunk, 8000, "--downmix --managed -b 42 -o F -"},
        {oggBeyond, 96000, "-C 2 -R 96000 --resample 96000 -q 10 -o F -"},
    };
    for (const auto& c : oggCases)
        EXPECT_EQ(encoderArguments(c.o, c.rate, QStringLiteral("F")).join(QLatin1Char(' ')),
                  c.expected);
    // A path with blanks and quotes stays one argument.
    const QString odd = QStringLiteral("/r e c/\"x\" $y.mp3");
    // The MP3 list ends with the output path as one element, unchanged and with no quoting added.
    EXPECT_EQ(encoderArguments(options(Encoder::Mp3, Stereo), 44100, odd).last(), odd);
}

// The Ogg lines at the ends of what can be chosen, run through the real encoder: every one
// must start and give a file with the channels the mode asks for.
TEST(EncoderCommand, OggLinesAtTheEndsAreAcceptedByTheEncoder) {
    // All three programs are needed: oggenc to encode, ffmpeg to make raw input, and ffprobe to
    // count the channels.
    for (const char* p : {"oggenc", "ffmpeg", "ffprobe"})
        if (!testsupport::haveProgram(QLatin1String(p)))
            GTEST_SKIP() << p << " is not installed";
    QTemporaryDir dir;
    const struct {
        int mode;
        bool vbr;
        int qualityIndex;
        const char* bitrate;
    } settings[] = {
        {Mono, false, 0, "400"},  {Mono, false, 0, "32"},     {Stereo, false, 0, "400"},
        {Stereo, false, 0, "32"}, {DualChannel, true, 0, ""}, {Mono, true, 11, ""},
    };
    // For each rate a 0.3 s, 440 Hz stereo tone is written as WAV, then converted to headerless
    // s16le, so both input forms exist.
    for (const int rate : {8000, 22050, 44100, 48000, 96000}) {
        const QString wav = dir.filePath(QStringLiteral("in%1.wav").arg(rate));
        const QString raw = dir.filePath(QStringLiteral("in%1.raw").arg(rate));
        ASSERT_TRUE(testsupport::makeTone(wav, 0.3, 440, rate, 2));
        ASSERT_EQ(
            testsupport::run(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                              wav, QStringLiteral("-f"), QStringLiteral("s16le"), raw})
                .exitCode,
            0);
        for (const auto& s : settings) {
            EncoderOptions o = options(Encoder::Ogg, s.mode);
            o.oggVbr = s.vbr;
            o.oggQualityIndex = s.qualityIndex;
            o.oggBitrate = QLatin1String(s.bitrate);
            const QString out = dir.filePath(QStringLiteral("out.ogg"));
            QStringList args = encoderArguments(o, rate, out);
            // The file stands in for standard input, with or without a header as fed.
            args.last() = encoderWantsHeader(o) ? wav : raw;
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const auto r = testsupport::run(QStringLiteral("oggenc"), args);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const auto probe = testsupport::run(
                QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=channels"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), out});
            // The file's channel count must equal fileChannels for two input channels, e.g. 1 for
            // every mono setting.
            EXPECT_EQ(probe.out.trimmed().toInt(), fileChannels(o, 2));
            QFile::remove(out);
        }
    }
}

TEST(EncoderCommand, WhatTheEncoderIsFed) {
    // Mono is fed one channel everywhere, so what the line declares is what arrives.
    for (Encoder e : {Encoder::Mp3, Encoder::Wav, Encoder::Flac})
        EXPECT_EQ(encodedChannels(options(e, Mono), 2), 1);
    // Ogg mono is still fed both channels and mixes them itself, so encodedChannels and
    // fileChannels differ only here.
    EXPECT_EQ(encodedChannels(options(Encoder::Ogg, Mono), 2), 2) << "--downmix mixes stereo";
    for (Encoder e : {Encoder::Mp3, Encoder::Ogg, Encoder::Wav, Encoder::Flac})
        EXPECT_EQ(fileChannels(options(e, Mono), 2), 1);
    // FLAC stereo and MP3 joint stereo take two of six channels, while WAV stereo passes all six
    // through.
    EXPECT_EQ(encodedChannels(options(Encoder::Flac, Stereo), 6), 2);
    EXPECT_EQ(encodedChannels(options(Encoder::Mp3, Stereo), 2), 2);
    EXPECT_EQ(encodedChannels(options(Encoder::Mp3, JointStereo), 6), 2) << "lame takes two";
    EXPECT_EQ(encodedChannels(options(Encoder::Wav, Stereo), 6), 6);
    // Raw samples for the encoder told to read raw samples, a header for the others.
    EXPECT_FALSE(encoderWantsHeader(options(Encoder::Flac, Mono)));
    EXPECT_FALSE(encoderWantsHeader(options(Encoder::Ogg, Stereo))) << "-C declares raw";
    EXPECT_TRUE(encoderWantsHeader(options(Encoder::Ogg, Mono)));
    EXPECT_TRUE(encoderWantsHeader(options(Encoder::Mp3, Stereo)));
    EXPECT_TRUE(encoderWantsHeader(options(Encoder::Wav, Stereo)));
}

TEST(EncoderCommand, FolderAndFileName) {
    // Surrounding blanks and one trailing "/" are removed, but the root "/" is kept as it is.
    EXPECT_EQ(recordingFolder(QStringLiteral(" /home/u/Rec/ ")), QStringLiteral("/home/u/Rec"));
    EXPECT_EQ(recordingFolder(QStringLiteral("/home/u/Rec")), QStringLiteral("/home/u/Rec"));
    EXPECT_EQ(recordingFolder(QStringLiteral("/")), QStringLiteral("/"));
    const QDateTime at(QDate(2026, 12, 9), QTime(15, 30, 0));
    for (Encoder e : {Encoder::Mp3, Encoder::Ogg, Encoder::Wav, Encoder::Flac}) {
        // Only the end of the name is checked: the time 15:30:00 is written "15-30-00", so the
        // name holds no ':' or '/'.
        const QString name = recordingFileName(at, e);
        EXPECT_TRUE(name.endsWith(QStringLiteral(" 15-30-00 record") + encoderExtension(e)))
            << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')));
    }
}

TEST(EncoderCommand, OnlyTheEncoderInUseMustBePresent) {
    QTemporaryDir dir;
    const QString saved = AppPath;
    // Programs are looked up below AppPath + "bin/", so AppPath is swapped for the temporary
    // folder and restored at the end.
    AppPath = dir.path() + QLatin1Char('/');
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    // Each program is a file holding only a shebang with owner execute permission, which is enough
    // for it to count as present. Ogg is found as "oggenc2".
    for (const char* name : {"oggenc2", "flac"}) {
        const QString p = dir.path() + QStringLiteral("/bin/") + QLatin1String(name);
        testsupport::writeFile(p, "#!/bin/sh\n");
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // lame is missing: MP3 is refused, the other three are not.
    EXPECT_FALSE(encoderPresent(Encoder::Mp3));
    EXPECT_TRUE(encoderPresent(Encoder::Ogg));
    EXPECT_TRUE(encoderPresent(Encoder::Wav));
    EXPECT_TRUE(encoderPresent(Encoder::Flac));
    // Removing the file makes FLAC absent again, so presence is checked on each call.
    QFile::remove(dir.path() + QStringLiteral("/bin/flac"));
    EXPECT_FALSE(encoderPresent(Encoder::Flac));
    EXPECT_TRUE(encoderPresent(Encoder::Wav)) << "WAV needs no program";
    AppPath = saved;
}

TEST(EncoderCommand, MeterFallsByATenthPerTickAndJumpsUp) {
    double shown = 0;
    // A level above the shown value replaces it at once: 0 becomes 0.8.
    shown = meterStep(shown, 0.8);
    EXPECT_DOUBLE_EQ(shown, 0.8) << "jumps up at once";
    // Each tick at level 0 takes 0.1 off, from 0.8 down to 0.0, and stays there on the ninth tick.
    const double expected[] = {0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0, 0.0};
    for (double e : expected) {
        shown = meterStep(shown, 0.0);
        EXPECT_NEAR(shown, e, 1e-9);
    }
    EXPECT_NEAR(meterStep(0.5, 0.45), 0.45, 1e-9) << "a level above the fall is taken";
    // 0.5 falls to 0.4, which lies above 0.3, so the fall wins. With 0.45 the level lies above 0.4
    // and is taken instead.
    EXPECT_NEAR(meterStep(0.5, 0.3), 0.4, 1e-9);
}

} // namespace
