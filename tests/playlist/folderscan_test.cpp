#include "playlist/FolderScan.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FolderScan, FilesAndFoldersComeInNaturalNameOrder) {
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    for (const char* name : {"10 Ten.mp3", "2 Two.mp3", "1 One.mp3", "Disc 10/1.mp3",
                             "Disc 2/10.mp3", "Disc 2/9.mp3"}) {
        const QString path = root + QString::fromUtf8(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(testsupport::writeFile(path, "x"));
    }
    QStringList seen;
    for (const ScanEntry& e : scanTree(root))
        seen.append(e.folder.mid(root.size()) + e.name);
    EXPECT_EQ(seen.join(QLatin1Char('|')).toStdString(),
              "1 One.mp3|2 Two.mp3|10 Ten.mp3|Disc 2|Disc 2/9.mp3|Disc 2/10.mp3|Disc 10|"
              "Disc 10/1.mp3");
}
