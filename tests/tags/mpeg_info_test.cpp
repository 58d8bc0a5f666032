// MPEG audio information: frame search, CBR/Xing/VBRI figures, and agreement with ffprobe
// on files made by lame.
#include "support/TestSupport.h"
#include "tags/MpegInfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo, no padding: 417-byte frames.
const QByteArray kHeader("\xFF\xFB\x90\x00", 4);
constexpr int kFrameLen = 417;

// Builds one 417-byte frame: the header followed by zeros. When a marker is given it overwrites
// the bytes starting at at, and tail goes directly after it. QByteArray::replace with a
// replacement as long as the replaced span keeps the frame at 417 bytes. The default offset 36 is
// the 4-byte header plus the 32 bytes of MPEG-1 stereo Layer III side information, which is where
// an Xing, Info or VBRI tag sits.
QByteArray frameWith(const QByteArray& marker = {}, int at = 36, const QByteArray& tail = {}) {
    QByteArray f = kHeader + QByteArray(kFrameLen - 4, '\0');
    if (!marker.isEmpty())
        f.replace(at, marker.size(), marker);
    if (!tail.isEmpty())
        f.replace(at + marker.size(), tail.size(), tail);
    return f;
}

// Lays n plain frames back to back, so each sync word falls exactly one frame length after the
// previous one.
QByteArray frames(int n) {
    QByteArray a;
    for (int i = 0; i < n; ++i)
        a.append(frameWith());
    return a;
}

// Most significant byte first, which is how the Xing flags and frame count fields are stored.
QByteArray be32(uint32_t v) {
    QByteArray b;
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}

// Each test gets its own temporary directory, which is removed together with the files put writes
// into it.
class MpegInfo : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, so the path is still returned when writing fails and the
    // following LoadFromFile reports the failure itself.
    QString put(const QByteArray& content, const QString& name = QStringLiteral("m.mp3")) {
        const QString p = dir_.filePath(name);
        EXPECT_TRUE(testsupport::writeFile(p, content));
        return p;
    }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(MpegInfo, CbrAfterATagAndStaleFieldsAfterANonMp3) {
    // A 10-byte tag header followed by 990 bytes of tag body, which puts the first frame at offset
    // 1000.
    QByteArray file = QByteArray("ID3\x03\x00\x00\x00\x00\x07\x5E", 10) + QByteArray(990, '\0');
    ASSERT_EQ(file.size(), 1000);
    // Whole frames are appended up to 4,800,000 bytes, and the truncate then cuts the last frame
    // short.
    while (file.size() < 4800000)
        file.append(frameWith());
    file.truncate(4800000);
    TMpegInfo m;
    ASSERT_EQ(m.LoadFromFile(put(file)), MP3ERR_None);
    EXPECT_TRUE(m.Valid());
    EXPECT_EQ(m.FirstHeaderPosition(), 1000);
    // The 4,799,000 bytes after the tag take 4,799,000 * 8 / 128,000 = 299.94 s at 128 kbit/s,
    // truncated to 299.
    EXPECT_EQ(m.Dauer(), 299u);
    EXPECT_EQ(m.Bitrate(), 128);
    EXPECT_FALSE(m.Vbr());
    EXPECT_EQ(m.Version(), 1);
    EXPECT_EQ(m.Layer(), 3);
    EXPECT_EQ(m.Samplerate(), 44100);
    // Integer division counts whole frames only: 4,799,000 / 417 = 11,508. The truncated last
    // frame is not counted.
    EXPECT_EQ(m.Frames(), 4799000u / kFrameLen);

    // Reusing the same object: a failed load clears Valid and FirstHeaderPosition, but Dauer and
    // Bitrate keep the previous file's values, and the test pins that behaviour.
    EXPECT_EQ(m.LoadFromFile(put("not an mp3 at all", "t.txt")), MPEGERR_NoFrame);
    EXPECT_FALSE(m.Valid());
    EXPECT_EQ(m.FirstHeaderPosition(), -1);
    EXPECT_EQ(m.Dauer(), 299u);
    EXPECT_EQ(m.Bitrate(), 128);
    // A path that does not exist gives a different code than a file that exists without frames.
    EXPECT_EQ(m.LoadFromFile(dir_.filePath(QStringLiteral("missing.mp3"))), MP3ERR_NoFile);
}

TEST_F(MpegInfo, SyncRules) {
    TMpegInfo m;
    // Sync is only accepted after more than two consecutive frames at the right distances.
    EXPECT_EQ(m.LoadFromFile(put(frames(2))), MPEGERR_NoFrame) << "two frames are not enough";
    // A sync pair inside picture bytes without frames at the right distance is skipped.
    QByteArray junk(3000, 'j');
    // A header at offset 100 predicts a second one at 100 + 417 = 517, which is planted there. The
    // third expected at 934 is missing, so the candidate is dropped.
    junk.replace(100, 4, kHeader);
    junk.replace(517, 2, QByteArray("\xFF\xFB", 2)); // a second header, but no third sync
    ASSERT_EQ(m.LoadFromFile(put(junk + frames(3))), MP3ERR_None);
    EXPECT_EQ(m.FirstHeaderPosition(), 3000);
    // A frame marked "Info" without a frame count: constant bitrate from the frames.
    ASSERT_EQ(m.LoadFromFile(put(frameWith("Info") + frames(3))), MP3ERR_None);
    EXPECT_FALSE(m.Vbr());
    EXPECT_EQ(m.Bitrate(), 128);
}

TEST_F(MpegInfo, InfoFrameAtAnotherBitrateThanTheMusic) {
    // A 160 kbit/s Info frame (522 bytes) counting 1000 frames, before 128 kbit/s frames.
    QByteArray info = QByteArray("\xFF\xFB\xA0\x00", 4) + QByteArray(518, '\0');
    // Flags value 1 declares that a frame count follows, and that count is 1000. Info marks a
    // constant-bitrate file.
    info.replace(36, 12, QByteArray("Info") + be32(1) + be32(1000));
    const QByteArray body = frames(1000);
    TMpegInfo m;
    ASSERT_EQ(m.LoadFromFile(put(info + body)), MP3ERR_None);
    EXPECT_FALSE(m.Vbr());
    // The bitrate comes from the music frames (128), not from the 160 kbit/s frame that carries
    // the Info tag.
    EXPECT_EQ(m.Bitrate(), 128);
    EXPECT_EQ(m.Frames(), 1000u);
    EXPECT_EQ(m.FirstHeaderPosition(), 0);
    // 1000 * 1152 / 44100 = 26.12 s, and Dauer truncates it to 26.
    EXPECT_DOUBLE_EQ(m.ExactDuration(), 1000 * 1152 / 44100.0);
    EXPECT_EQ(m.Dauer(), 26u);
}

TEST_F(MpegInfo, XingAndVbriHeaders) {
    TMpegInfo m;
    const QByteArray xing = frameWith("Xing", 36, be32(1) + be32(100));
    const QByteArray body = frames(40);
    ASSERT_EQ(m.LoadFromFile(put(xing + body)), MP3ERR_None);
    EXPECT_TRUE(m.Vbr());
    EXPECT_EQ(m.Frames(), 100u);
    const qint64 payload = body.size();
    // The VBR bitrate comes from the bytes after the Xing frame and the declared count: 40 * 417 =
    // 16,680 bytes, and 44.1 * 16,680 / (100 * 144) = 51.08, giving 51.
    const int rate = int(44.1 * double(payload) / (100.0 * 144));
    EXPECT_EQ(m.Bitrate(), rate);
    // 16,680 * 8 / 51,000 = 2.62 s, truncated to 2.
    EXPECT_EQ(m.Dauer(), uint32_t(payload * 8 / (rate * 1000)));

    // Xing without the frame-count flag has a count of 0: the analysis fails.
    EXPECT_EQ(m.LoadFromFile(put(frameWith("Xing", 36, be32(0) + be32(100)) + body)),
              MP3ERR_FOpenR);
    EXPECT_FALSE(m.Valid());

    // VBRI is accepted without the following frames.
    QByteArray vbri = frameWith("VBRI", 36);
    // Offset 50 is 14 bytes past the VBRI tag at 36, where the frame count is written.
    vbri.replace(50, 4, be32(200));
    // The bytes after the VBRI frame contain no sync word, so the tag alone makes the file valid.
    ASSERT_EQ(m.LoadFromFile(put(vbri + QByteArray(10000, 'x'))), MP3ERR_None);
    EXPECT_TRUE(m.Vbr());
    EXPECT_EQ(m.Frames(), 200u);
}

TEST(MpegHeader, ValidationAndFrameLengths) {
    auto h = [](int b1, int b2, int b3) {
        // The first header byte is always 0xFF. The lambda varies only the three bytes after it.
        const unsigned char p[4] = {0xFF, (unsigned char)b1, (unsigned char)b2, (unsigned char)b3};
        return GetValidatedHeader(p);
    };
    struct Case {
        int b1, b2, b3;
        bool valid;
        int length;
    } cases[] = {
        {0xFB, 0x90, 0x00, true, 417}, // MPEG-1 L3 128k 44.1k
        {0xFB, 0x92, 0x00, true, 418}, // with padding
        {0xF3, 0x90, 0xC0, true, 261}, // MPEG-2 L3 80k 22.05k mono
        {0xFD, 0x10, 0x00, false, 0},  // MPEG-1 L2 32k stereo: forbidden
        {0xFD, 0x10, 0xC0, true, 104}, // MPEG-1 L2 32k mono
        {0xFD, 0xB0, 0xC0, false, 0},  // MPEG-1 L2 224k mono: forbidden
        {0xFF, 0x90, 0x00, true, 312}, // MPEG-1 L1 288k 44.1k: (12000*288/44100)*4
        {0xE3, 0x80, 0x00, true, 417}, // MPEG-2.5 L3 64k 11.025k
        {0xFB, 0xF0, 0x00, false, 0},  // bitrate index 15
        {0xFB, 0x00, 0x00, false, 0},  // free format
        {0xFB, 0x9C, 0x00, false, 0},  // sample-rate index 3
        {0xF9, 0x90, 0x00, false, 0},  // reserved layer
        {0xEF, 0x90, 0x00, false, 0},  // reserved version
    };
    for (const Case& c : cases) {
        const TMpegHeader r = h(c.b1, c.b2, c.b3);
        EXPECT_EQ(r.valid, c.valid) << std::hex << c.b1 << " " << c.b2 << " " << c.b3;
        if (c.valid) {
            // The frame length is compared only for valid headers. Invalid ones are checked for
            // the flag alone.
            EXPECT_EQ(r.framelength, c.length) << std::hex << c.b1 << " " << c.b2;
        }
    }
    // MPEG-2 Layer III uses 72000: 80 kbit/s at 22050 Hz.
    EXPECT_EQ(GetFramelength(2, 3, 80, 22050, false), 261);
    // Layer II uses 144 too: 144 * 192,000 / 48,000 = 576, plus 1 byte of padding.
    EXPECT_EQ(GetFramelength(1, 2, 192, 48000, true), 577);
    // A sample rate of 0 returns the error value -2 instead of dividing by zero.
    EXPECT_EQ(GetFramelength(1, 3, 128, 0, false), -2);
}

namespace {

struct Probe {
    double duration = 0;
    double bitrateKbps = 0;
};

Probe ffprobe(const QString& path) {
    const auto r = testsupport::run(QStringLiteral("ffprobe"),
                                    {QStringLiteral("-v"), QStringLiteral("error"),
                                     QStringLiteral("-show_entries"),
                                     QStringLiteral("format=duration,bit_rate:stream=bit_rate"),
                                     QStringLiteral("-of"), QStringLiteral("json"), path});
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    Probe p;
    p.duration = o.value(QStringLiteral("format"))
                     .toObject()
                     .value(QStringLiteral("duration"))
                     .toString()
                     .toDouble();
    // The bit rate of the first stream, which for these files is the audio stream.
    const QString sb = o.value(QStringLiteral("streams"))
                           .toArray()
                           .at(0)
                           .toObject()
                           .value(QStringLiteral("bit_rate"))
                           .toString();
    // bit/s to kbit/s, matching Bitrate().
    p.bitrateKbps = sb.toDouble() / 1000;
    return p;
}

// Replaces the Xing header of a lame VBR file by a VBRI header with the same frame count,
// as Fraunhofer encoders write it (no Debian tool writes one).
bool xingToVbri(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray d = f.readAll();
    const qsizetype x = d.indexOf("Xing");
    // Only a tag at offset 36 is rewritten, so the VBRI data lands where the Xing data was.
    if (x != 36)
        return false;
    // x + 8 skips the tag and the flags field. The frame count is copied as it was.
    const QByteArray count = d.mid(x + 8, 4);
    QByteArray v("VBRI\x00\x01\x00\x00\x00\x4B", 10);
    // Next come the whole file's byte count and the copied frame count, then 18 zero bytes: 36
    // bytes of VBRI data in all.
    v += be32(uint32_t(d.size())) + count + QByteArray(18, '\0');
    d.replace(36, v.size(), v);
    // Clears the 120 bytes after the VBRI data, so none of the encoder's remaining Xing fields
    // stay readable.
    d.replace(36 + v.size(), 120, QByteArray(120, '\0')); // drop the encoder's extension
    // The replaces kept the data length unchanged, so overwriting from the start leaves nothing
    // stale at the end.
    f.seek(0);
    return f.write(d) == d.size();
}

} // namespace

TEST_F(MpegInfo, AgreesWithFfprobeOnLameFiles) {
    if (!testsupport::haveProgram(QStringLiteral("lame")) ||
        !testsupport::haveProgram(QStringLiteral("ffprobe")))
        GTEST_SKIP() << "lame or ffprobe missing";
    struct Case {
        const char* name;
        int rate, channels;
        QStringList lameArgs;
        bool vbr, vbri;
    } cases[] = {
        {"cbr128", 44100, 2, {QStringLiteral("-b"), QStringLiteral("128")}, false, false},
        {"cbr32mono22k", 22050, 1, {QStringLiteral("-b"), QStringLiteral("32")}, false, false},
        {"xing", 44100, 2, {QStringLiteral("-V"), QStringLiteral("2")}, true, false},
        {"xingmono", 44100, 1, {QStringLiteral("-V"), QStringLiteral("4")}, true, false},
        {"xing22k", 22050, 2, {QStringLiteral("-V"), QStringLiteral("5")}, true, false},
        {"xing8k", 8000, 1, {QStringLiteral("-V"), QStringLiteral("6")}, true, false},
        {"vbri", 44100, 2, {QStringLiteral("-V"), QStringLiteral("3")}, true, true},
    };
    for (const Case& c : cases) {
        const QString wav = dir_.filePath(QStringLiteral("%1.wav").arg(c.name));
        const QString mp3 = dir_.filePath(QStringLiteral("%1.mp3").arg(c.name));
        // A 7.3-second, 330 Hz tone at the case's rate and channel count.
        ASSERT_TRUE(testsupport::makeTone(wav, 7.3, 330, c.rate, c.channels));
        const auto r =
            testsupport::run(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} +
                                                         c.lameArgs + QStringList{wav, mp3});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        if (c.vbri) {
            ASSERT_TRUE(xingToVbri(mp3));
        }
        TMpegInfo m;
        ASSERT_EQ(m.LoadFromFile(mp3), MP3ERR_None) << c.name;
        EXPECT_EQ(m.Vbr(), c.vbr) << c.name;
        const Probe p = ffprobe(mp3);
        // Samples per frame: 576 for MPEG-2 or 2.5 Layer III, 1152 otherwise.
        const int spf = m.Layer() == 3 && m.Version() != 1 ? 576 : 1152;
        // For example, 1152 / 44100 = 0.026 s, 576 / 22050 = 0.026 s and 576 / 8000 = 0.072 s.
        const double frameSeconds = double(spf) / m.Samplerate();
        // Durations may differ by one frame plus 1 ms.
        EXPECT_NEAR(m.ExactDuration(), p.duration, frameSeconds + 0.001) << c.name;
        // Dauer is the exact duration truncated to whole seconds.
        EXPECT_EQ(m.Dauer(), uint32_t(m.ExactDuration())) << c.name;
        // One frame's share of the bitrate, plus the truncation to whole kbit/s.
        const double frameShare = p.bitrateKbps * frameSeconds / p.duration;
        EXPECT_NEAR(m.Bitrate(), p.bitrateKbps, frameShare + 1.0) << c.name;
    }
}
