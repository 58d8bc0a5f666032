// CD tracks through the audio layer as the player opens them: the decoded samples equal the
// disc's, seeking lands on the exact frame, and track files that name no audio track fail.
#include "audio/bass.h"
#include "cd/CdFixtures.h"
#include "cd/CdTrackDecoder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

class CdPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        disc_ = cdtest::threeTracks(home_.path());
        cd::installCdPlayback();
    }
    static DWORD open(const QString& trackFile) {
        const QByteArray name = trackFile.toUtf8();
        return BASS_CD_StreamCreateFile(name.constData(), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    }
    // The rest of the stream as 16-bit little-endian samples.
    static QByteArray drain(DWORD h) {
        QByteArray pcm;
        std::vector<float> buf(4096);
        for (;;) {
            const DWORD got = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * sizeof(float)));
            if (got == DWORD(-1) || got == 0)
                break;
            for (size_t i = 0; i < got / sizeof(float); ++i) {
                const qint16 s = qint16(std::lround(buf[i] * 32768.0f));
                pcm.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
            }
        }
        return pcm;
    }
    testsupport::ScratchHome home_;
    cdtest::CdImage disc_;
};

TEST_F(CdPlaybackTest, TracksDecodeToTheDiscSamplesAndSeekExactly) {
    for (int n = 1; n <= 3; ++n) {
        const DWORD h = open(disc_.cue + QString("/Track%1.cda").arg(n, 2, 10, QLatin1Char('0')));
        ASSERT_NE(h, 0u) << n;
        const QByteArray raw = testsupport::readFile(disc_.raw(n));
        const double seconds =
            BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, BASS_POS_BYTE));
        EXPECT_NEAR(seconds, raw.size() / 176400.0, 1e-6);
        EXPECT_TRUE(drain(h) == raw) << n;
        // A seek to one second lands on frame 44100 exactly.
        ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 1.0), BASS_POS_BYTE));
        EXPECT_TRUE(drain(h) == raw.mid(176400)) << n;
        BASS_StreamFree(h);
    }
}

TEST_F(CdPlaybackTest, FilesThatNameNoAudioTrackFail) {
    const auto extra = cdtest::makeImage(home_.path(), "extra", {"audio:1:440", "data:100"});
    for (const QString& file :
         {extra.cue + "/Track02.cda", disc_.cue + "/Track04.cda", disc_.cue + "/Track00.cda",
          home_.path() + "none.cue/Track01.cda", disc_.cue + "/notatrack.cda"})
        EXPECT_EQ(open(file), 0u) << file.toStdString();
}

} // namespace
