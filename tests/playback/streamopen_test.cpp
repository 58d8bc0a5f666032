// Opening a playlist row: row paths, extension dispatch with the Opus content test, the
// tempo wrapper, MIDI titles, the two messages, the output set-up with its fallback and
// Sound-Reset resuming where the title was.
#include "../audio/AudioFixtures.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playback/StreamOpen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The suite builds its audio files once into a shared temporary folder. A 2 s WAV is encoded to
// MP3, Vorbis and Opus by the external lame, oggenc and opusenc. The fixture adds an upper-case
// copy, a WAV under an unknown extension, a MIDI file and a filler file named .mp3. The folder is
// deleted only in TearDownTestSuite, so every test may read it.
class StreamOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const QString d = dir_->path() + QLatin1Char('/');
        // The lengths checked below follow from these 2 seconds. For example, the WAV gives 2 ×
        // 44100 frames × 4 bytes = 352800 bytes.
        fixtures::makeSource(d + QStringLiteral("a.wav"), 2.0);
        fixtures::run(
            QStringLiteral("lame"),
            {QStringLiteral("--quiet"), d + QStringLiteral("a.wav"), d + QStringLiteral("a.mp3")});
        fixtures::run(QStringLiteral("oggenc"),
                      {QStringLiteral("-Q"), d + QStringLiteral("a.wav"), QStringLiteral("-o"),
                       d + QStringLiteral("vorbis.ogg")});
        fixtures::run(QStringLiteral("opusenc"),
                      {QStringLiteral("--quiet"), d + QStringLiteral("a.wav"),
                       d + QStringLiteral("opus-in.ogg")});
        QFile::copy(d + QStringLiteral("a.mp3"), d + QStringLiteral("UPPER.MP3"));
        QFile::copy(d + QStringLiteral("a.wav"), d + QStringLiteral("wave.xyz"));
        fixtures::writeFile(d + QStringLiteral("song.mid"), fixtures::midiBytes());
        // 3000 bytes of one repeated value give a file with an .mp3 name that no decoder can open.
        fixtures::writeFile(d + QStringLiteral("broken.mp3"), QByteArray(3000, '\x11'));
    }
    static void TearDownTestSuite() { delete dir_; }

    // Language 1 selects the German texts and 2 the English ones. The message sink stores each
    // message as "title|text", so tests compare the exact wording. The fatal handler only sets a
    // flag instead of ending the test process.
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        Language = 1;
        tempo = 0;
        messages_.clear();
        setMessageSink([this](const QString& text, const QString& title, MessageIcon) {
            messages_ << title + QLatin1Char('|') + text;
        });
        setFatalHandler([this] { fatal_ = true; });
    }
    void TearDown() override {
        // Resetting chan and freeing BASS lets the next test's setconfig start from an
        // uninitialised library.
        chan = 0;
        BASS_Free();
    }
    static QString path(const char* name) {
        return dir_->path() + QLatin1Char('/') + QLatin1String(name);
    }
    // The measured length, not the container's estimate a stream opens on.
    static QWORD lengthOf(DWORD h) {
        audio::settleLength(h);
        return BASS_ChannelGetLength(h, BASS_POS_BYTE);
    }

    testsupport::ScratchHome home_;
    QStringList messages_;
    bool fatal_ = false;
    static inline QTemporaryDir* dir_ = nullptr;
};

// f_verify gives an empty path for row -1 or an empty folder. Under a /dev/sr folder, the row name
// is cut to its TrackNN part and given .cda. In a real folder the name is kept as it is, even when
// it starts with "Track".
TEST_F(StreamOpen, RowPaths) {
    const QString music = dir_->path() + QLatin1Char('/');
    const struct {
        int row;
        QString folder;
        const char* name;
        QString expected;
    } cases[] = {
        {-1, music, "a.mp3", QString()},
        {0, QString(), "", QString()},
        // Names are used as the file system has them, blanks at either end included.
        {0, music, " a.mp3 ", music + QStringLiteral(" a.mp3 ")},
        {3, QStringLiteral("/dev/sr0/"), "Track05 - Song", QStringLiteral("/dev/sr0/Track05.cda")},
        {3, QStringLiteral("/dev/sr1/"), "Track12 - A - B", QStringLiteral("/dev/sr1/Track12.cda")},
        {3, QStringLiteral("/dev/sr0/"), "Track05.cda (Song)",
         QStringLiteral("/dev/sr0/Track05.cda")},
        // In a real folder a name that merely starts with "Track" stays a file.
        {3, music, "Track-listing.mp3", music + QStringLiteral("Track-listing.mp3")},
        {3, music, "Tracks of my tears.mp3", music + QStringLiteral("Tracks of my tears.mp3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f_verify(c.row, c.folder, QLatin1String(c.name)), c.expected) << c.name;
}

TEST_F(StreamOpen, OpusInOggIsRecognisedByItsContent) {
    EXPECT_TRUE(OggLooksLikeOpus(path("opus-in.ogg")));
    EXPECT_FALSE(OggLooksLikeOpus(path("vorbis.ogg")));
    EXPECT_FALSE(OggLooksLikeOpus(path("missing.ogg")));
    // "OpusHead" four bytes into an otherwise empty file is not enough to count as Opus.
    fixtures::writeFile(path("head-only.ogg"), QByteArray("xxxxOpusHead"));
    EXPECT_FALSE(OggLooksLikeOpus(path("head-only.ogg")));

    // Opened for decoding as float, the Opus file must report 48 kHz. Its length is 2 s × 48000
    // frames × 8 bytes per frame.
    const DWORD h = SetExtStreamCreate(path("opus-in.ogg"), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(h, &info);
    EXPECT_EQ(info.freq, 48000u) << "Opus decodes at 48 kHz";
    EXPECT_EQ(lengthOf(h), QWORD(2 * 48000) * 8);
    BASS_StreamFree(h);
}

TEST_F(StreamOpen, UpperCaseAndUnlistedExtensionsOpen) {
    const DWORD lower = SetExtStreamCreate(path("a.mp3"), BASS_STREAM_DECODE);
    const DWORD upper = SetExtStreamCreate(path("UPPER.MP3"), BASS_STREAM_DECODE);
    const DWORD other = SetExtStreamCreate(path("wave.xyz"), BASS_STREAM_DECODE);
    ASSERT_NE(lower, 0u);
    ASSERT_NE(upper, 0u);
    ASSERT_NE(other, 0u);
    // The upper-case extension must open the same decoder as the lower-case one, so both lengths
    // match.
    EXPECT_EQ(lengthOf(lower), lengthOf(upper));
    // The unknown extension still opens, because the WAV content is recognised: 2 s × 44100 × 4
    // bytes.
    EXPECT_EQ(lengthOf(other), QWORD(2 * 44100) * 4);
    for (DWORD h : {lower, upper, other})
        BASS_StreamFree(h);
    // f_DataType returns 1 for a file, 0 for a folder and -1 for a missing path.
    EXPECT_EQ(f_DataType(path("a.mp3")), 1);
    EXPECT_EQ(f_DataType(dir_->path()), 0);
    EXPECT_EQ(f_DataType(path("missing.mp3")), -1);
}

TEST_F(StreamOpen, OpeningATitleWrapsItWithTheRememberedTempo) {
    // setconfig and probeFloat come before openTitle. probeFloat sets floatable to
    // BASS_SAMPLE_FLOAT, which the opened channel then carries.
    setconfig();
    probeFloat();
    EXPECT_EQ(floatable, BASS_SAMPLE_FLOAT);
    // tempo is global state that openTitle applies to the new channel's tempo attribute.
    tempo = 25;
    HSTREAM equalized = 0;
    OpenHooks hooks;
    // The equalizer hook receives exactly the channel that openTitle leaves in chan.
    hooks.applyEqualizer = [&](HSTREAM h) { equalized = h; };
    ASSERT_EQ(openTitle(path("a.mp3"), hooks), OpenResult::Opened);
    EXPECT_EQ(_filename, path("a.mp3"));
    ASSERT_NE(chan, 0u);
    EXPECT_EQ(equalized, chan);
    float t = 0;
    BASS_ChannelGetAttribute(chan, BASS_ATTRIB_TEMPO, &t);
    EXPECT_EQ(t, 25.0f);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(chan, &info);
    // Titles are opened looping.
    EXPECT_TRUE(info.flags & BASS_SAMPLE_LOOP);
    EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT);
    EXPECT_TRUE(BASS_ChannelPlay(chan, FALSE));

    // The next title frees the previous channel.
    const HSTREAM previous = chan;
    ASSERT_EQ(openTitle(path("song.mid")), OpenResult::Opened);
    EXPECT_NE(chan, 0u) << "MIDI joins the transport";
    // Once openTitle has freed the previous handle, BASS no longer knows it: the state query
    // reports stopped and the error code is BASS_ERROR_HANDLE.
    EXPECT_EQ(BASS_ChannelIsActive(previous), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // The MIDI fixture measures about 1.5 s.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(chan, lengthOf(chan)), 1.5, 0.01);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StreamOpen, MissingAndUndecodableFilesShowTheirMessages) {
    setconfig();
    // A missing file shows a message with an empty title, once in German and once in English after
    // Language switches to 2.
    EXPECT_EQ(openTitle(path("missing.mp3")), OpenResult::Missing);
    Language = 2;
    EXPECT_EQ(openTitle(path("missing.mp3")), OpenResult::Missing);
    ASSERT_EQ(messages_.size(), 2);
    EXPECT_EQ(messages_[0], QStringLiteral("|Datei nicht vorhanden!"));
    EXPECT_EQ(messages_[1], QStringLiteral("|file dosen't exist!"));

    messages_.clear();
    // An undecodable file leaves chan at 0. Its message names the extension in upper case, here
    // .MP3.
    EXPECT_EQ(openTitle(path("broken.mp3")), OpenResult::CannotPlay);
    EXPECT_EQ(chan, 0u);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(
        messages_[0],
        QStringLiteral("|cannot play the file.\rThe player does not support the specified format.\r"
                       "Either there is a problem with the .MP3 audio codec,\r"
                       "or DRM copy protection is present,or the file is corrupted."));
    Language = 1;
    // With Language back at 1, the German text also upper-cases the extension it is given.
    EXPECT_TRUE(cannotPlayMessage(QStringLiteral(".ogg"))
                    .contains(QStringLiteral("mit dem .OGG Audio-Codec")));

    // A broken MIDI file never shows the cannot-play message.
    messages_.clear();
    // A MIDI file that stops after its header tag. The result is not checked; only the absence of
    // a message is.
    fixtures::writeFile(path("broken.mid"), QByteArray("MThd"));
    openTitle(path("broken.mid"));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(StreamOpen, BadOutputDeviceFallsBackToTheDefault) {
    // Device 99 does not exist. setconfig must fall back to the default device -1, write -1 back
    // to the settings, and not call the fatal handler.
    setIniInt(SettingsKeys::kSettings, QStringLiteral("outputdevice"), 99);
    setconfig();
    EXPECT_FALSE(fatal_);
    EXPECT_EQ(output_device, -1);
    EXPECT_EQ(iniInt(SettingsKeys::kSettings, QStringLiteral("outputdevice"), 5), -1);
    EXPECT_NE(BASS_GetDevice(), DWORD(-1));
}

// The title plays from the 1 s mark. SoundReset calls playTitle once, and afterwards the position
// must be back near 1 s, within 0.2 s.
TEST_F(StreamOpen, SoundResetResumesWhereTheTitleWas) {
    setconfig();
    probeFloat();
    ASSERT_EQ(openTitle(path("a.wav")), OpenResult::Opened);
    ASSERT_TRUE(BASS_ChannelPlay(chan, FALSE));
    ASSERT_TRUE(BASS_ChannelSetPosition(chan, BASS_ChannelSeconds2Bytes(chan, 1.0), BASS_POS_BYTE));
    SoundResetHooks hooks;
    int played = 0;
    hooks.playTitle = [&] {
        ++played;
        openTitle(path("a.wav"));
        BASS_ChannelPlay(chan, FALSE);
    };
    SoundReset(hooks);
    EXPECT_EQ(played, 1);
    ASSERT_NE(chan, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(chan), BASS_ACTIVE_PLAYING);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(chan, BASS_ChannelGetPosition(chan, BASS_POS_BYTE)), 1.0,
                0.2);

    // Nothing happens while a conversion runs.
    hooks.converting = [] { return true; };
    SoundReset(hooks);
    EXPECT_EQ(played, 1);
}

} // namespace
