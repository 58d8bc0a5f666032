// An Ogg comment packet interrupted by a page without segments (legal Ogg) is read whole.
#include "support/TestSupport.h"
#include "tags/OggPages.h"
#include "tags/TagFields.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(OggEmptyPage, CommentPacketAcrossAnEmptyPageIsReadWhole) {
    QTemporaryDir dir;
    const QString file = dir.filePath("tone.ogg");
    ASSERT_TRUE(testsupport::makeTone(file, 1.0, 440, 44100, 2, {"-c:a", "libvorbis"}));
    TagWriteRequest req;
    req.set = {{"title", "Across pages"}};
    req.cover = TagPicture{"image/jpeg", 3, "", testsupport::fakeJpeg(150000)};
    QString error;
    ASSERT_TRUE(writeTagFieldSet(file, req, &error)) << error.toStdString();

    // Split the file into pages and put an empty continued page after the first page of
    // the comment packet, renumbering every later page of the stream.
    QByteArray bytes = testsupport::readFile(file);
    QBuffer in(&bytes);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QList<oggpages::Page> pages;
    oggpages::Page p;
    while (oggpages::readPage(in, &p))
        pages << p;
    ASSERT_GT(pages.size(), 4);
    ASSERT_TRUE(pages[2].flags & oggpages::kContinued) << "the comment packet spans pages";
    oggpages::Page empty = pages[2];
    empty.lacing.clear();
    empty.data.clear();
    empty.granule = -1;
    pages.insert(2, empty);
    QByteArray out;
    for (int i = 0; i < pages.size(); ++i) {
        QByteArray b = pages[i].toBytes();
        oggpages::renumber(b, uint32_t(i));
        out += b;
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(out);
    f.close();

    TagFieldSet tags;
    ASSERT_TRUE(readTagFieldSet(file, &tags, &error)) << error.toStdString();
    EXPECT_EQ(tags.fields.value("title"), QStringLiteral("Across pages"));
    ASSERT_EQ(tags.pictures.size(), 1);
    EXPECT_EQ(tags.pictures[0].data, testsupport::fakeJpeg(150000));
}
