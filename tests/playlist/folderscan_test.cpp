/*
 * Checks the folder scanner against real directories built in temporary folders. It covers the
 * order of the entries scanTree returns, their playable flag, and the kind entryKind gives each
 * readdir entry with and without the file system's type hint. Entries are made with raw open,
 * mkdir, symlink and mkfifo calls on byte paths, so names that are no UTF-8, links, loops and
 * fifos can all be built. Expected orders are written out, or, for generated names, computed by
 * sorting with naturalLess, so the scan must agree with that comparator. Links to folders and
 * unreadable folders are listed, but nothing inside them is.
 */
#include "base/FileOps.h"
#include "playlist/FolderScan.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates an empty file under raw bytes, so names that are no UTF-8 can be made too.
bool touchBytes(const QByteArray& path) {
    // O_CREAT makes the file if it is absent, with mode 0644; the descriptor is closed at once,
    // and success needs both the open and the close to succeed.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// Turns an entry back into a path relative to root: folder "/t/a/" with root "/t/" and name
// "1.mp3" gives "a/1.mp3". Entries with isDir get a trailing slash, so a folder and a file of one
// name differ. This relies on e.folder beginning with root.
QString entryPath(const QString& root, const ScanEntry& e) {
    return e.folder.mid(root.size()) + e.name + (e.isDir ? QStringLiteral("/") : QString());
}

} // namespace

// The expected string shows numbers compared by value ("2" before "10"), a folder's files before
// its subfolders, and each folder listed just before its own contents.
TEST(FolderScan, FilesAndFoldersComeInNaturalNameOrder) {
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    for (const char* name : {"10 Ten.mp3", "2 Two.mp3", "1 One.mp3", "Disc 10/1.mp3",
                             "Disc 2/10.mp3", "Disc 2/9.mp3"}) {
        const QString path = root + QString::fromUtf8(name);
        // mkpath creates the "Disc N" parents before the file is written; for top-level names the
        // folder already exists.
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

// The scan sorts plain ASCII names on their bytes and the rest as strings; together they must
// give naturalLess's order, and the byte test of the extension isPlayable's answer.
TEST(FolderScan, OrderAndPlayableTypeAreThoseOfTheNames) {
    QTemporaryDir dir;
    // The root is kept as bytes so that names which are not UTF-8 can be appended unchanged.
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    QList<QByteArray> names = {
        "a1.ogg",
        "a01.ogg",
        "A1.OGG",
        "a-.ogg",
        "a_.ogg",
        "a[.ogg",
        "a~.ogg",
        "a\x01.mp3",
        "0 .mp3",
        "00 .mp3",
        "000000001.mp3",
        "1.mp3",
        "01.Mp3",
        "123456789012 x.mp3",
        "123456789011 x.mp3",
        "99999999 x.mp3",
        "100000000 x.mp3",
        "12345678 y.mp3",
        "12345678 x.mp3",
        "track 9.WAV",
        "track 10.wav",
        "track 009.wav",
        "Title.MiDi",
        "title.mid",
        "x.m4p",
        "x.M4P",
        "noext",
        "dots.mp3.txt",
        "dots.txt.mp3",
        ".mp3",
        "\xc3\xa9t\xc3\xa9 1.mp3",           // UTF-8 "été"
        "\xc3\x89t\xc3\xa9 2.mp3",           // "Été"
        "\xe9t\xe9 3.mp3",                   // Latin-1 bytes, no UTF-8
        "\xef\xbc\x91\xef\xbc\x92 wide.mp3", // fullwidth "12", digits beyond ASCII
        "\xef\xbc\x99 wide.mp3",             // fullwidth "9"
        "kelvin.\xe2\x84\xaa"
        "ar", // KELVIN SIGN, which folds to "k"
        "\xc3\xa4.FLAC",
        "b.flac",
        "z.flac",
        "\xc3\xb6\xc3\xb6.Opus"};
    // And ASCII names whose first eight bytes of natural order tie or nearly do.
    unsigned seed = 11;
    // The pieces mix leading zeros, a long digit run, both letter cases, a blank, an underscore
    // and a dot, so four draws give many near ties.
    static const char* const parts[] = {"0", "00", "7", "10", "123456789", "a", "B", " ", "_", "."};
    for (int i = 0; i < 150; ++i) {
        QByteArray n = "x";
        for (int k = 0; k < 4; ++k) {
            // A linear congruential step from a fixed seed, so every run makes the same 150 names;
            // the bits above 16 pick one of the ten pieces.
            seed = seed * 1103515245u + 12345u;
            n += parts[(seed >> 16) % std::size(parts)];
        }
        // A name drawn twice is added once; touching it twice would give one file but two expected
        // entries.
        if (!names.contains(n + ".mp3"))
            names.append(n + ".mp3");
    }
    for (const QByteArray& n : names)
        ASSERT_TRUE(touchBytes(root + n)) << n.constData();

    QStringList expected;
    for (const QByteArray& n : names)
        expected.append(QFile::decodeName(n));
    // The expected order uses Qt's own file-name decoding and naturalLess, so the scan must match
    // both the decoding and the comparator.
    std::sort(expected.begin(), expected.end(), naturalLess);
    QStringList seen;
    for (const ScanEntry& e : scanTree(QFile::decodeName(root))) {
        seen.append(e.name);
        // Only plain files are created, so no entry may be a folder.
        EXPECT_FALSE(e.isDir);
        // The scan's flag must equal isPlayable on the decoded name, which covers mixed-case
        // extensions, ".mp3" alone, "noext" and the double extensions.
        EXPECT_EQ(e.playable, isPlayable(e.name)) << e.name.toStdString();
    }
    EXPECT_EQ(seen, expected);
}

// What readdir's d_type says, and what a file system that leaves it DT_UNKNOWN gets from the
// scan's own look: the same kind for every entry.
TEST(FolderScan, EntryKindsWithAndWithoutTheFileSystemsType) {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    ASSERT_TRUE(touchBytes(root + "file.mp3"));
    ASSERT_EQ(::mkdir(root + "folder", 0755), 0);
    ASSERT_EQ(::symlink("file.mp3", root + "link to file.mp3"), 0);
    ASSERT_EQ(::symlink("folder", root + "link to folder"), 0);
    ASSERT_EQ(::symlink("nowhere", root + "dangling.mp3"), 0);
    ASSERT_EQ(::symlink(".", root + "loop"), 0);
    // A fifo is neither a regular file nor a folder, yet it is expected to count as File.
    ASSERT_EQ(::mkfifo(root + "fifo", 0644), 0);
    // Links to files, dangling links and fifos all count as File. Only links whose target is a
    // folder, including the link to its own folder, count as LinkToFolder, apart from the real
    // Folder.
    const std::map<std::string, EntryKind> expected = {{"file.mp3", EntryKind::File},
                                                       {"folder", EntryKind::Folder},
                                                       {"link to file.mp3", EntryKind::File},
                                                       {"link to folder", EntryKind::LinkToFolder},
                                                       {"dangling.mp3", EntryKind::File},
                                                       {"loop", EntryKind::LinkToFolder},
                                                       {"fifo", EntryKind::File}};
    DIR* d = ::opendir(root.constData());
    ASSERT_NE(d, nullptr);
    size_t seen = 0;
    // readdir also yields "." and ".."; entries missing from the map are skipped.
    while (dirent* e = ::readdir(d)) {
        const auto it = expected.find(e->d_name);
        if (it == expected.end())
            continue;
        ++seen;
        EXPECT_EQ(entryKind(::dirfd(d), e->d_name, e->d_type), it->second) << e->d_name;
        // DT_UNKNOWN stands for a file system that gives no type, and it must lead to the same
        // kind as the real d_type.
        EXPECT_EQ(entryKind(::dirfd(d), e->d_name, DT_UNKNOWN), it->second) << e->d_name;
    }
    ::closedir(d);
    // The count proves that every expected entry was met, so one that readdir never returned fails
    // instead of going unchecked.
    EXPECT_EQ(seen, expected.size());
}

TEST(FolderScan, LinksAreListedWhereTheyAreAndFoldersBehindThemNotEntered) {
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    const QByteArray r = QFile::encodeName(root);
    ASSERT_EQ(::mkdir(r + "a", 0755), 0);
    ASSERT_TRUE(touchBytes(r + "a/1.mp3"));
    // "link to a" points at a real folder that holds a file; "loop" points at its own folder and
    // would recurse forever if it were entered.
    ASSERT_EQ(::symlink("a", r + "link to a"), 0);
    ASSERT_EQ(::symlink(".", r + "loop"), 0);
    ASSERT_EQ(::symlink("a/1.mp3", r + "link.mp3"), 0);
    QStringList seen;
    for (const ScanEntry& e : scanTree(root)) {
        seen.append(entryPath(root, e));
        // The playable flag follows the name for links too: "link.mp3" is playable, while "link to
        // a" and "loop" are not.
        EXPECT_EQ(e.playable, e.name.endsWith(QLatin1String(".mp3"))) << e.name.toStdString();
    }
    // Links to folders sort with the files and are not entered, so the loop ends.
    EXPECT_EQ(seen, (QStringList{"link to a/", "link.mp3", "loop/", "a/", "a/1.mp3"}));
}

TEST(FolderScan, UnreadableFolderIsListedAndEmpty) {
    // Root ignores the permission bits, so the folder would be read and the test would show
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    const QByteArray r = QFile::encodeName(root);
    ASSERT_EQ(::mkdir(r + "locked", 0755), 0);
    ASSERT_TRUE(touchBytes(r + "locked/1.mp3"));
    ASSERT_TRUE(touchBytes(r + "2.mp3"));
    // Mode 0 takes away read and search rights, so the folder, already holding 1.mp3, can no
    // longer be listed.
    ASSERT_EQ(::chmod(r + "locked", 0), 0);
    QStringList seen;
    for (const ScanEntry& e : scanTree(root))
        seen.append(entryPath(root, e));
    ::chmod(r + "locked", 0755);
    // The locked folder is still listed after the top-level file, but its 1.mp3 is not.
    EXPECT_EQ(seen, (QStringList{"2.mp3", "locked/"}));
}
