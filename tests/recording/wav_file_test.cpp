// The WAV file a recording writes itself: sizes that follow the samples while it grows, and a
// clean stop at the largest size its header can describe.
#include "base/Texts.h"
#include "recording/WavFile.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

using recording::WavFile;

// Reads the whole file and takes the little-endian 32-bit value at byte 40, the data size field of
// the canonical 44-byte WAV header; a file shorter than a header gives -1.
qint64 declaredData(const QString& path) {
    const QByteArray b = testsupport::readFile(path);
    return b.size() >= 44 ? qint64(qFromLittleEndian<quint32>(b.constData() + 40)) : -1;
}

// Blocks of 0.1 s each: the header is rewritten after the first block, then only once ten more
// blocks, one second, have gone by, and finally on finish().
TEST(WavFile, SizesFollowTheFirstBlockAndThenEverySecond) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.wav"));
    WavFile wav;
    ASSERT_TRUE(wav.open(path, 8000, 2)) << wav.error().toStdString();
    EXPECT_EQ(declaredData(path), 0);
    const std::vector<char> block(3200, 1); // 0.1 s
    ASSERT_TRUE(wav.append(block.data(), qint64(block.size())));
    EXPECT_EQ(declaredData(path), 3200) << "right after the first block";
    for (int i = 1; i < 10; ++i)
        ASSERT_TRUE(wav.append(block.data(), qint64(block.size())));
    EXPECT_EQ(declaredData(path), 3200) << "not on every block";
    ASSERT_TRUE(wav.append(block.data(), qint64(block.size())));
    // Trace: block 1 writes 3200, blocks 2 to 10 leave it, and block 11 completes the second and
    // writes 11 × 3200 = 35200.
    EXPECT_EQ(declaredData(path), 11 * 3200) << "after a second more";
    ASSERT_TRUE(wav.append(block.data(), qint64(block.size())));
    ASSERT_TRUE(wav.finish());
    EXPECT_EQ(declaredData(path), 12 * 3200);
    // The file holds exactly the 44 header bytes plus the 12 blocks, so finish() added nothing
    // after the data.
    EXPECT_EQ(QFileInfo(path).size(), 44 + 12 * 3200);
}

TEST(WavFile, StopsCleanlyAtTheLargestSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.wav"));
    // A limit of 10000 data bytes: two blocks reach 8000, and a third would make 12000, so it is
    // refused whole and none of it reaches the file.
    WavFile wav(10000);
    ASSERT_TRUE(wav.open(path, 8000, 2));
    const std::vector<char> block(4000, 1);
    EXPECT_TRUE(wav.append(block.data(), 4000));
    EXPECT_TRUE(wav.append(block.data(), 4000));
    EXPECT_FALSE(wav.append(block.data(), 4000)) << "would pass what the sizes can hold";
    EXPECT_EQ(wav.error(), tx(Tx::WavFileAtItsLimit));
    EXPECT_FALSE(wav.append(block.data(), 4)) << "nothing more after the limit";
    EXPECT_FALSE(wav.finish()) << "the limit stays reported";
    EXPECT_EQ(declaredData(path), 8000);
    EXPECT_EQ(QFileInfo(path).size(), 44 + 8000);
    // soxi -s prints the number of samples: 8000 bytes over 2 channels of 2 bytes is 2000.
    if (testsupport::haveProgram(QStringLiteral("soxi"))) {
        const auto r = testsupport::run(QStringLiteral("soxi"), {QStringLiteral("-s"), path});
        EXPECT_EQ(r.out.trimmed().toLongLong(), 2000);
    }
}

TEST(WavFile, AFolderThatIsNotThereIsNamed) {
    QTemporaryDir dir;
    WavFile wav;
    // The parent folder "gone" does not exist, so open fails before any file is made.
    EXPECT_FALSE(wav.open(dir.filePath(QStringLiteral("gone/r.wav")), 44100, 2));
    EXPECT_EQ(wav.error(), tx(Tx::FileOrFolderNotFound));
}

} // namespace
