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

TEST(EncoderCommand, ArgumentListsForEachEncoderAndMode) {
    struct Case {
        EncoderOptions o;
        QString expected;
    };
    EncoderOptions mp3Cbr = options(Encoder::Mp3, JointStereo);
    mp3Cbr.mp3Vbr = false;
    mp3Cbr.mp3Bitrate = 192;
    EncoderOptions oggBest = options(Encoder::Ogg, Stereo);
    oggBest.oggVbr = true;
    oggBest.oggQualityIndex = 11; // "10 (highest)"
    EncoderOptions oggLowest = options(Encoder::Ogg, Mono);
    oggLowest.oggVbr = true;
    oggLowest.oggQualityIndex = 0; // "-1 (lowest)"
    EncoderOptions oggManaged = options(Encoder::Ogg, DualChannel);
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
    for (const Case& c : cases)
        EXPECT_EQ(encoderArguments(c.o, 48000, QStringLiteral("F")).join(QLatin1Char(' ')),
                  c.expected);
    // A path with blanks and quotes stays one argument.
    const QString odd = QStringLiteral("/r e c/\"x\" $y.mp3");
    EXPECT_EQ(encoderArguments(options(Encoder::Mp3, Stereo), 44100, odd).last(), odd);
}

TEST(EncoderCommand, WhatTheEncoderIsFed) {
    // Mono is fed one channel everywhere, so what the line declares is what arrives.
    for (Encoder e : {Encoder::Mp3, Encoder::Wav, Encoder::Flac})
        EXPECT_EQ(encodedChannels(options(e, Mono), 2), 1);
    EXPECT_EQ(encodedChannels(options(Encoder::Ogg, Mono), 2), 2) << "--downmix mixes stereo";
    for (Encoder e : {Encoder::Mp3, Encoder::Ogg, Encoder::Wav, Encoder::Flac})
        EXPECT_EQ(fileChannels(options(e, Mono), 2), 1);
    EXPECT_EQ(encodedChannels(options(Encoder::Flac, Stereo), 6), 2);
    EXPECT_EQ(encodedChannels(options(Encoder::Mp3, Stereo), 2), 2);
    // Raw samples for the encoder told to read raw samples, a header for the others.
    EXPECT_FALSE(encoderWantsHeader(options(Encoder::Flac, Mono)));
    EXPECT_FALSE(encoderWantsHeader(options(Encoder::Ogg, Stereo))) << "-C declares raw";
    EXPECT_TRUE(encoderWantsHeader(options(Encoder::Ogg, Mono)));
    EXPECT_TRUE(encoderWantsHeader(options(Encoder::Mp3, Stereo)));
    EXPECT_TRUE(encoderWantsHeader(options(Encoder::Wav, Stereo)));
}

TEST(EncoderCommand, FolderAndFileName) {
    EXPECT_EQ(recordingFolder(QStringLiteral(" /home/u/Rec/ ")), QStringLiteral("/home/u/Rec"));
    EXPECT_EQ(recordingFolder(QStringLiteral("/home/u/Rec")), QStringLiteral("/home/u/Rec"));
    EXPECT_EQ(recordingFolder(QStringLiteral("/")), QStringLiteral("/"));
    const QDateTime at(QDate(2026, 12, 9), QTime(15, 30, 0));
    for (Encoder e : {Encoder::Mp3, Encoder::Ogg, Encoder::Wav, Encoder::Flac}) {
        const QString name = recordingFileName(at, e);
        EXPECT_TRUE(name.endsWith(QStringLiteral(" 15-30-00 record") + encoderExtension(e)))
            << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')));
    }
}

TEST(EncoderCommand, OnlyTheEncoderInUseMustBePresent) {
    QTemporaryDir dir;
    const QString saved = AppPath;
    AppPath = dir.path() + QLatin1Char('/');
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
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
    QFile::remove(dir.path() + QStringLiteral("/bin/flac"));
    EXPECT_FALSE(encoderPresent(Encoder::Flac));
    EXPECT_TRUE(encoderPresent(Encoder::Wav)) << "WAV needs no program";
    AppPath = saved;
}

TEST(EncoderCommand, MeterFallsByATenthPerTickAndJumpsUp) {
    double shown = 0;
    shown = meterStep(shown, 0.8);
    EXPECT_DOUBLE_EQ(shown, 0.8) << "jumps up at once";
    const double expected[] = {0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0, 0.0};
    for (double e : expected) {
        shown = meterStep(shown, 0.0);
        EXPECT_NEAR(shown, e, 1e-9);
    }
    EXPECT_NEAR(meterStep(0.5, 0.45), 0.45, 1e-9) << "a level above the fall is taken";
    EXPECT_NEAR(meterStep(0.5, 0.3), 0.4, 1e-9);
}

} // namespace
