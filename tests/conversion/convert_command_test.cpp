// The ffmpeg command lines per target format, the settings they are filled from, the name
// of the converted file and the questions the batch asks.
#include "audio/AllowedInput.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "conversion/ConvertCommand.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Joins with '|' so a whole argument list compares as one string while an argument holding spaces
// or quotes still shows as one entry.
QString joined(const QStringList& l) {
    return l.join(QLatin1Char('|'));
}

struct ArgsCase {
    const char* target;
    int vbrMp3;
    int vbrOgg;
    const char* expected; // arguments joined by "|"
};

// Each ArgsCase runs FollowsTheTemplate with the rate fixed at 44100 and the given VBR switches.
class ConvertArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ConvertArgsTest, FollowsTheTemplate) {
    const ArgsCase c = GetParam();
    ConvertSettings s;
    s.sampRate = QStringLiteral("44100");
    s.vbrMp3 = c.vbrMp3;
    s.vbrOgg = c.vbrOgg;
    // With "-q:a|10" expected for this index and "-q:a|-1" for index 0, the Vorbis quality works
    // out as the list index minus one.
    s.oggQualityIndex = 11; // the list entry "10 (highest)"
    // The source is read only from the local file and only with the decoder's demuxers.
    const QString input = QStringLiteral("-protocol_whitelist|file|-format_whitelist|") +
                          QString::fromLatin1(audio::kAllowedDemuxers);
    // {in} in the expected text stands for the whitelist options, which must come after -y and
    // before -i; the input path with a space and the output path with quotes are passed as single
    // arguments, without added quoting.
    EXPECT_EQ(
        joined(ffmpegArguments(QString::fromLatin1(c.target), "/in/a b.x", "/out/\"c\".y", s)),
        QString::fromUtf8(c.expected).replace(QStringLiteral("{in}"), input));
}

// Per format: MP3 uses a bitrate (192k) or, with VBR, -q:a 0, plus ID3v2.3; Ogg a bitrate or the
// quality; FLAC ignores both VBR flags and the rate; WAV writes 16-bit PCM; ".WMA" is accepted in
// upper case with a fixed 256k; an unknown format such as ".aiff" gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertArgsTest,
    ::testing::Values(
        ArgsCase{".mp3", 0, 0,
                 "-y|{in}|-i|/in/a b.x|-ar|44100|-codec:a|libmp3lame|-b:a|192k|-map_metadata|0|"
                 "-id3v2_version|3|/out/\"c\".y"},
        ArgsCase{".mp3", 1, 0,
                 "-y|{in}|-i|/in/a b.x|-ar|44100|-codec:a|libmp3lame|-q:a|0|-map_metadata|0|"
                 "-id3v2_version|3|/out/\"c\".y"},
        ArgsCase{".ogg", 0, 0,
                 "-y|{in}|-i|/in/a b.x|-vn|-c:a|libvorbis|-b:a|128k|-ar|44100|-map_metadata|0|"
                 "/out/\"c\".y"},
        ArgsCase{".ogg", 0, 1,
                 "-y|{in}|-i|/in/a b.x|-vn|-c:a|libvorbis|-q:a|10|-ar|44100|-map_metadata|0|"
                 "/out/\"c\".y"},
        ArgsCase{".flac", 1, 1, "-y|{in}|-i|/in/a b.x|-c:a|flac|-map_metadata|0|/out/\"c\".y"},
        ArgsCase{".wav", 0, 0,
                 "-y|{in}|-i|/in/a b.x|-acodec|pcm_s16le|-ar|44100|-map_metadata|0|/out/\"c\".y"},
        ArgsCase{
            ".WMA", 1, 1,
            "-y|{in}|-i|/in/a b.x|-vn|-c:a|wmav2|-b:a|256k|-ar|44100|-map_metadata|0|/out/\"c\".y"},
        ArgsCase{".aiff", 0, 0, ""}));

// Ogg keeps its tags on the audio stream; every target takes them from there.
TEST(ConvertArgs, OggSourcesMapTheStreamTags) {
    // Default settings suffice: only the source's extension decides the metadata mapping.
    const ConvertSettings s;
    // ".ogg" and ".OPUS" sources, in any case, map metadata from the first audio stream for every
    // target in convertTargets.
    for (const char* source : {"/in/a.ogg", "/in/b.OPUS"})
        for (const QString& target : convertTargets())
            EXPECT_TRUE(joined(ffmpegArguments(target, source, "/out/c", s))
                            .contains("|-map_metadata|0:s:a:0|"))
                << source << " " << target.toStdString();
    // Only the last extension counts: "a.ogg.flac" is a FLAC source and maps the file-level
    // metadata.
    EXPECT_TRUE(joined(ffmpegArguments(".mp3", "/in/a.ogg.flac", "/out/c", s))
                    .contains("|-map_metadata|0|"));
}

TEST(ConvertSettingsTest, DefaultsAndSavedValues) {
    // A fresh scratch home has no saved keys, so the first read shows the defaults.
    testsupport::ScratchHome home;
    // The argument is the rate used when none is saved, as the last check of this test confirms.
    ConvertSettings s = ConvertSettings::read(QStringLiteral("48000"));
    EXPECT_EQ(s.sampRate, "48000");
    EXPECT_EQ(s.vbrMp3, 0);
    EXPECT_EQ(s.mp3Bitrate, "192");
    EXPECT_EQ(s.vbrOgg, 0);
    EXPECT_EQ(s.oggQualityIndex, 10);
    EXPECT_EQ(s.oggBitrate, "128");
    EXPECT_TRUE(joined(ffmpegArguments(".mp3", "a", "b", s)).contains("|-b:a|192k|"));
    EXPECT_TRUE(joined(ffmpegArguments(".ogg", "a", "b", s)).contains("|-b:a|128k|"));

    // The saved rate is trimmed: " 22050 " is used as 22050.
    setIniString(SettingsKeys::kSettings, "sampRate", " 22050 ");
    // VBR is switched on for Ogg only, so MP3 still uses the saved bitrate of 320.
    setIniInt(SettingsKeys::kSettings, "i_vbr_OGG_Enabled", 1);
    setIniInt(SettingsKeys::kSettings, "vbrQuality_OGG_Index", 0);
    setIniString(SettingsKeys::kSettings, "MP3-bitrate", "320");
    s = ConvertSettings::read(QStringLiteral("48000"));
    EXPECT_EQ(s.sampRate, "22050");
    EXPECT_TRUE(joined(ffmpegArguments(".mp3", "a", "b", s)).contains("|-ar|22050|"));
    EXPECT_TRUE(joined(ffmpegArguments(".mp3", "a", "b", s)).contains("|-b:a|320k|"));
    // The lowest list entry is quality -1.
    EXPECT_TRUE(joined(ffmpegArguments(".ogg", "a", "b", s)).contains("|-q:a|-1|"));

    // A rate saved empty falls back to the output rate instead of an empty "-ar".
    setIniString(SettingsKeys::kSettings, "sampRate", "");
    EXPECT_EQ(ConvertSettings::read(QStringLiteral("44100")).sampRate, "44100");
}

// Every occurrence of the source's own extension, in the exact case it has at the end of the name,
// becomes the target: "Live.Wav" gives "Live.wav", "x.mp3 live.mp3" changes both, and "a.mp3.MP3"
// changes only the ".MP3".
TEST(ConvertNameTest, ReplacesEveryOccurrenceOfTheOwnExtension) {
    const struct {
        const char* name;
        const char* target;
        const char* expected;
    } cases[] = {
        {"Live.Wav", ".wav", "Live.wav"},
        {"a.mp3.mp3", ".ogg", "a.ogg.ogg"},
        {"song.MP3", ".flac", "song.flac"},
        {"x.mp3 live.mp3", ".wma", "x.wma live.wma"},
        // Another case of the same letters is a different text and stays.
        {"a.mp3.MP3", ".ogg", "a.mp3.ogg"},
        {"it's \"odd\" $HOME\n日本.flac", ".mp3", "it's \"odd\" $HOME\n日本.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertTargetName(QString::fromUtf8(c.name), c.target),
                  QString::fromUtf8(c.expected))
            << c.name;
}

// The extension is matched regardless of case.
TEST(ConvertNameTest, OnlyPlayableTypesAreConverted) {
    EXPECT_TRUE(isConvertibleSource("a.MP3"));
    EXPECT_TRUE(isConvertibleSource("a.opus"));
    EXPECT_FALSE(isConvertibleSource("a.txt"));
    EXPECT_FALSE(isConvertibleSource("noextension"));
    // The table's dotless entry matches no extension.
    EXPECT_FALSE(isConvertibleSource("a.m4p"));
}

TEST(ConvertNameTest, TargetFormatsFromTheCommandLine) {
    // normaliseTarget adds the dot, lowers the case and returns an empty string for a format it
    // does not convert to, as ffmpegArguments gives an empty list for ".aiff".
    EXPECT_EQ(normaliseTarget("mp3"), ".mp3");
    EXPECT_EQ(normaliseTarget(".FLAC"), ".flac");
    EXPECT_EQ(normaliseTarget("aiff"), "");
}

TEST(ConvertQuestionTest, WhenAndWhatItAsks) {
    // Shown cases: WAV to FLAC and MP3 to Ogg go ahead; MP3 to FLAC and MP3 to MP3 ask first.
    EXPECT_FALSE(needsConfirmation(".wav", ".flac"));
    EXPECT_TRUE(needsConfirmation(".mp3", ".flac"));
    EXPECT_TRUE(needsConfirmation(".mp3", ".mp3"));
    EXPECT_FALSE(needsConfirmation(".mp3", ".ogg"));

    // Language is a global: 1 gives the German texts, 2 the English ones.
    Language = 1;
    EXPECT_EQ(confirmationQuestion(".mp3", ".flac"),
              "Soll wirklich mp3 in flac konvertiert werden?");
    // The question splits the path into the file name and its folder, the folder keeping its
    // trailing slash.
    EXPECT_EQ(switchQuestion("/conv/a b.mp3"),
              QString::fromUtf8("Die Datei heißt: \n\na b.mp3\n und befindet sich in\n/conv/\n\n"
                                "Soll ich dorthin wechseln?"));
    Language = 2;
    EXPECT_EQ(confirmationQuestion(".mp3", ".flac"), "do you really want to convert mp3 to flac?");
    EXPECT_EQ(
        switchQuestion("/conv/a b.mp3"),
        "The filename is: \n\na b.mp3\n and is located in \n/conv/\n\nShould I switch there?");
    // Set back to 1 because the global outlives this test.
    Language = 1;
}

} // namespace
