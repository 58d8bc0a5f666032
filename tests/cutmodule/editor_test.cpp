// The cut editor's logic on the "No sound" device: markers and fine-tuning with their
// clamps, saving a one-byte cut, picking cuts from the strip, sample-exact positions, and
// the loop-end sync that seeks its channel while the output mixes.
#include "../audio/AudioFixtures.h"
#include "cutmodule/CutEditor.h"
#include "playlist/PositionStore.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

struct EditorTest : ::testing::Test {
    testsupport::ScratchHome home;
    PositionStore positions;
    QStringList messages;
    std::unique_ptr<CutEditor> editor;
    static QString dir() {
        static QTemporaryDir d;
        return d.path() + QLatin1Char('/');
    }
    static QString file() { return dir() + QStringLiteral("O'Brien \"take\".flac"); }

    static void SetUpTestSuite() {
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
        const QString wav = dir() + QStringLiteral("src.wav");
        ASSERT_TRUE(fixtures::makeSource(wav, 6));
        ASSERT_EQ(fixtures::run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"),
                                                         wav, QStringLiteral("-o"), file()})
                      .exitCode,
                  0);
    }
    static void TearDownTestSuite() { BASS_Free(); }

    void SetUp() override {
        ASSERT_TRUE(positions.createVaskeloTables());
        CutEditor::Hooks hooks;
        hooks.message = [this](const QString& m) { messages << m; };
        hooks.confirm = [](const QString&) { return true; };
        editor = std::make_unique<CutEditor>(positions.db(), hooks);
        ASSERT_TRUE(editor->open(file(), 600).isEmpty());
        editor->FormShow();
    }
    int64_t bytes(double seconds) {
        return int64_t(BASS_ChannelSeconds2Bytes(editor->channel(), seconds));
    }
    // Puts the cursor on a byte position the way a click on the waveform does.
    void cursorTo(int64_t position) {
        editor->PBMouseDown(position / editor->geometry().bytesPerColumn);
    }
};

} // namespace

TEST_F(EditorTest, OpeningFailuresAreMessagesNotExits) {
    const QString text = dir() + QStringLiteral("words.mp3");
    fixtures::writeFile(text, QByteArray("no audio here\n").repeated(50));
    CutEditor other(positions.db(), {});
    EXPECT_FALSE(other.open(text, 600).isEmpty());
    EXPECT_FALSE(other.open(dir() + QStringLiteral("gone.mp3"), 600).isEmpty());
    EXPECT_EQ(other.channel(), 0u);
    EXPECT_FALSE(other.f_PlayFile()); // nothing to scan, nothing crashes
}

TEST_F(EditorTest, ATitleDeletedWhileOpenStillPlaysAndKeepsItsCuts) {
    const QString copy = dir() + QStringLiteral("copy.flac");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(file(), copy));
    CutEditor other(positions.db(), {});
    ASSERT_TRUE(other.open(copy, 600).isEmpty());
    ASSERT_TRUE(QFile::remove(copy));
    // The scan needs a second opening, which fails now: the picture stays flat.
    EXPECT_FALSE(other.f_PlayFile());
    other.btn_playTitelClick();
    EXPECT_TRUE(other.isPlaying());
    other.spdbtn_stopClick();
    EXPECT_TRUE(other.store().writeCutlist(copy, 1, 0, 100));
    EXPECT_EQ(other.store().cutCount(copy), 1);
}

TEST_F(EditorTest, StartThenEndAtOnceSavesAOneByteCut) {
    editor->btn_neuerSchnittClick(true);
    EXPECT_EQ(editor->cutNumber(), 1);
    cursorTo(bytes(1.0));
    ASSERT_TRUE(editor->btn_SelStartClick());
    ASSERT_TRUE(editor->btn_selstopClick());
    const auto l = editor->loop();
    EXPECT_EQ(l.start, l.stop);
    editor->btn_schnittSpeichernClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const auto cuts = editor->store().cuts(file());
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0].start, cuts[0].stop);
    EXPECT_EQ(cuts[0].start, l.start);
}

TEST_F(EditorTest, FineTuningStopsAtTheOtherMarkerAndTheEnds) {
    editor->btn_neuerSchnittClick(true);
    cursorTo(bytes(2.0));
    editor->btn_SelStartClick();
    cursorTo(bytes(2.15));
    editor->btn_selstopClick();
    const auto marked = editor->loop();
    // The start moves right (delta -1) until it meets the end's seconds.
    editor->btn_SelStartClick();
    editor->fineTarget = CutEditor::FineTarget::Start;
    for (int i = 0; i < 5; ++i)
        editor->Feintuning(-1);
    EXPECT_EQ(editor->loop().start, marked.stop);
    // The end moves left (delta +1) no further than the start.
    editor->fineTarget = CutEditor::FineTarget::Stop;
    for (int i = 0; i < 5; ++i)
        editor->Feintuning(+1);
    EXPECT_EQ(editor->loop().stop, editor->loop().start);
    // The cursor stays within 0 ... length.
    editor->fineTarget = CutEditor::FineTarget::Cursor;
    cursorTo(bytes(0.05));
    editor->Feintuning(+1);
    EXPECT_EQ(editor->actualPos, 0);
    cursorTo(editor->length() - bytes(0.05));
    editor->Feintuning(-1);
    EXPECT_EQ(editor->actualPos, editor->length());
}

TEST_F(EditorTest, StripClickPicksACutOrDisablesTheMarkers) {
    CutStore& s = editor->store();
    ASSERT_TRUE(s.writeCutlist(file(), 1, bytes(1), bytes(2)));
    ASSERT_TRUE(s.writeCutlist(file(), 3, bytes(4), bytes(5)));
    const WaveGeometry g = editor->geometry();
    EXPECT_TRUE(editor->pb_cutsMouseDown(g.columnOf(bytes(4.5))));
    EXPECT_EQ(editor->cutNumber(), 3);
    EXPECT_TRUE(editor->selectedPlay);
    EXPECT_TRUE(editor->markersEnabled);
    EXPECT_EQ(editor->loop().start, bytes(4));
    EXPECT_FALSE(editor->pb_cutsMouseDown(g.columnOf(bytes(3))));
    EXPECT_FALSE(editor->markersEnabled);
    // Choosing number 2 with the up-down lands on the highest number at most; number 3
    // selects the cut that sits in slot 2.
    editor->setCutNumber(7);
    EXPECT_EQ(editor->cutNumber(), 3);
    EXPECT_EQ(editor->loop().stop, bytes(5));
}

TEST_F(EditorTest, AnEleventhCutIsRefusedAtItsStartMarker) {
    for (int nr = 1; nr <= 10; ++nr)
        ASSERT_TRUE(
            editor->store().writeCutlist(file(), nr, bytes(nr * 0.5), bytes(nr * 0.5 + 0.1)));
    editor->btn_neuerSchnittClick(true);
    EXPECT_EQ(editor->cutNumber(), 11);
    EXPECT_FALSE(editor->btn_SelStartClick());
    ASSERT_EQ(messages.size(), 1);
    editor->btn_schnittSpeichernClick();
    EXPECT_EQ(editor->store().cutCount(file()), 10);
}

TEST_F(EditorTest, StoredPositionsAreSampleExact) {
    // An odd frame, so that a rounding to blocks would show.
    const int64_t frame = 100003;
    const int64_t pos = frame * 4;
    cursorTo(pos);
    BASS_ChannelSetPosition(editor->channel(), QWORD(pos), BASS_POS_BYTE);
    EXPECT_EQ(int64_t(BASS_ChannelGetPosition(editor->channel(), BASS_POS_BYTE)), pos);
    // The same byte gives the same seconds on the editor's stream and the tool's.
    const HSTREAM plain = openCutStream(file());
    EXPECT_DOUBLE_EQ(editor->seconds(pos), BASS_ChannelBytes2Seconds(plain, QWORD(pos)));
    EXPECT_DOUBLE_EQ(editor->seconds(pos), double(frame) / 44100);
    // Decoding from there gives exactly ffmpeg's samples from that frame on.
    ASSERT_TRUE(BASS_ChannelSetPosition(plain, QWORD(pos), BASS_POS_BYTE));
    float got[512];
    ASSERT_EQ(BASS_ChannelGetData(plain, got, sizeof got | BASS_DATA_FLOAT), sizeof got);
    BASS_StreamFree(plain);
    const std::vector<float> all = fixtures::ffmpegDecode(file());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(got[i], all[size_t(frame * 2 + i)]) << i;
}

TEST_F(EditorTest, LoopEndSyncSeeksBackWhileTheOutputMixes) {
    // A fine-tuned end marker sets a mix-time sync that moves the channel back to the loop
    // start from the mixing thread.
    editor->btn_neuerSchnittClick(true);
    cursorTo(bytes(1.0));
    editor->btn_SelStartClick();
    cursorTo(bytes(1.3));
    editor->btn_selstopClick();
    editor->fineTarget = CutEditor::FineTarget::Stop;
    editor->Feintuning(+1); // end at 1.2 s: the sync is set
    const auto l = editor->loop();
    ASSERT_EQ(l.stop, bytes(1.2));
    BASS_ChannelSetPosition(editor->channel(), QWORD(l.start), BASS_POS_BYTE);
    ASSERT_TRUE(BASS_ChannelPlay(editor->channel(), FALSE));
    int64_t lowest = INT64_MAX, highest = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    while (std::chrono::steady_clock::now() < until) {
        const int64_t p = int64_t(BASS_ChannelGetPosition(editor->channel(), BASS_POS_BYTE));
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(BASS_ChannelIsActive(editor->channel()), BASS_ACTIVE_PLAYING);
    BASS_ChannelPause(editor->channel());
    // 0.9 s of playing a 0.2 s loop: it came back several times and never ran past the end.
    EXPECT_GE(lowest, l.start);
    EXPECT_LE(highest, l.stop);
}
