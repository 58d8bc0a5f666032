// vaskelo-tool playlist end to end, and the file checked by a reader we did not write.
#include "playlist/PlaylistFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

void touch(const QString& path) {
    // Takes everything before the last slash, so /tmp/x/album 1/a.mp3 gives /tmp/x/album 1. The
    // folders are made first because opening a file for writing does not create them.
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    // Opening for writing leaves an empty file, which is all these tests need. A failed ASSERT
    // here only returns from this helper, so the calling test goes on and fails later on the
    // missing file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Reads output that is a JSON array of strings. Output that is not an array gives an empty list,
// and values that are not strings come back as empty strings.
QStringList jsonStrings(const QByteArray& out) {
    QStringList strings;
    for (const QJsonValue& v : QJsonDocument::fromJson(out).array())
        strings << v.toString();
    return strings;
}

// The entries "playlist read" printed, with the missing ones marked "(missing)".
QStringList jsonPaths(const QByteArray& out) {
    QStringList paths;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    for (const QJsonValue& v : root.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject e = v.toObject();
        // A missing or non-boolean "exists" counts as false, so {"path":"/a/b.mp3","exists":false}
        // and {"path":"/a/b.mp3"} both give "/a/b.mp3 (missing)".
        paths << e.value(QStringLiteral("path")).toString() +
                     (e.value(QStringLiteral("exists")).toBool() ? QString()
                                                                 : QStringLiteral(" (missing)"));
    }
    return paths;
}

// Fixed interpreter path. The Python test skips itself when nothing is there.
const char* kPython = "/usr/bin/python3";

} // namespace

// Writes three paths with the tool, checks the bytes against the library's own writer, then reads
// the file back through the tool.
TEST(PlaylistTool, WriteThenReadListsEveryEntryInOrder) {
    if (!QFile::exists(testsupport::toolPath()))
        GTEST_SKIP() << "vaskelo-tool not built";
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    // Names with &, angle brackets and accented letters, and a middle file that is never created.
    // The read must keep that file in its place and flag it rather than drop it.
    const QStringList paths = {d + QStringLiteral("b & c.mp3"), d + QStringLiteral("gone.mp3"),
                               d + QStringLiteral("\u00e9t\u00e9 <1>.flac")};
    touch(paths[0]);
    touch(paths[2]);
    const QString file = d + QStringLiteral("out.vsk");
    auto w = run(testsupport::toolPath(), QStringList{"playlist", "write", file} + paths);
    ASSERT_EQ(w.exitCode, 0) << w.err.constData();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The tool must produce exactly the bytes playlistBytes gives for the same list, so the
    // command-line writer and the library cannot drift apart.
    EXPECT_EQ(f.readAll(), playlistfile::playlistBytes(paths));

    auto r = run(testsupport::toolPath(), {"playlist", "read", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(jsonPaths(r.out),
              (QStringList{paths[0], paths[1] + QStringLiteral(" (missing)"), paths[2]}));
}

// Relative arguments are resolved against the working folder music. So ../list.vsk lands in d, and
// ./sub/../b.mp3 becomes music/b.mp3 even though sub does not exist. The absolute duplicate of
// a.mp3 is kept as a second entry.
TEST(PlaylistTool, RelativePathsAreStoredAbsolute) {
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    touch(d + QStringLiteral("music/a.mp3"));
    QDir().mkpath(d + QStringLiteral("elsewhere"));
    QProcess p;
    p.setWorkingDirectory(d + QStringLiteral("music"));
    p.start(testsupport::toolPath(),
            {"playlist", "write", "../list.vsk", "a.mp3", "./sub/../b.mp3", d + "music/a.mp3"});
    // Waits up to 60 seconds. A timeout ends the test here instead of reading a half-finished
    // process.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // Read from another folder, every entry still names its file.
    p.setWorkingDirectory(d + QStringLiteral("elsewhere"));
    // The list is read from a different working folder, so any entry stored relative to music
    // would resolve to the wrong file.
    p.start(testsupport::toolPath(), {"playlist", "read", "../list.vsk"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    EXPECT_EQ(jsonPaths(p.readAllStandardOutput()),
              (QStringList{d + "music/a.mp3", d + "music/b.mp3 (missing)", d + "music/a.mp3"}));
}

TEST(PlaylistTool, ReadErrorsAreOneLineNamingTheFile) {
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    ASSERT_TRUE(testsupport::writeFile(d + "empty.vsk", QByteArray()));
    ASSERT_TRUE(testsupport::writeFile(d + "text.vsk", "just some\ntext\nin a file\n"));
    // Three broken inputs. none.vsk is never created, empty.vsk has no bytes, and text.vsk holds
    // plain lines with no playlist structure.
    const struct {
        const char* name;
        const char* problem;
    } cases[] = {{"none.vsk", "can't find the Playlist"},
                 {"empty.vsk", "seems to be empty"},
                 {"text.vsk", "not a playlist"}};
    for (const auto& c : cases) {
        const QString file = d + QString::fromLatin1(c.name);
        auto r = run(testsupport::toolPath(), {"playlist", "read", file});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        // Exactly one newline means the whole error is a single terminated line.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains(file.toUtf8())) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.problem)) << r.err.constData();
    }
}

TEST(PlaylistTool, PythonReadsOursAndWeReadPythons) {
    if (!QFile::exists(testsupport::toolPath()) || !QFile::exists(QString::fromLatin1(kPython)))
        GTEST_SKIP() << "vaskelo-tool or python3 missing";
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    // é and € both exist in Windows-1252, which is the code page the Python reader below decodes
    // with.
    const QString a = d + QStringLiteral("Caf\u00e9 \u20ac.mp3"), b = d + QStringLiteral("x.ogg");
    touch(a);
    touch(b);
    const QString ours = d + QStringLiteral("ours.vsk");
    ASSERT_TRUE(playlistfile::Listespeichern(ours, {a, b}));
    // Python decodes our file as Windows-1252 and finds the paths between the tags.
    const char* parse =
        "import sys,re,json\n"
        "t=open(sys.argv[1],'rb').read().decode('cp1252')\n"
        "assert t.endswith('\\r\\n')\n"
        "l=t.split('\\r\\n')[:-1]\n"
        "assert l[2]=='<playliste m_vaskelo>' and l[-1]=='</playliste m_vaskelo>'\n"
        "print(json.dumps([re.fullmatch(r'<entry name=\"(\\d+)\">(.*)</entry>',x).group(2)"
        " for x in l[3:-1]]))\n";
    // The script checks that the file ends in CRLF, that the third line opens and the last line
    // closes the playlist tag, and that every line in between is an entry. It prints their paths
    // as a JSON array, so any change to the header, the line endings or the entry shape fails
    // here.
    auto p = run(QString::fromLatin1(kPython), {"-c", QString::fromLatin1(parse), ours});
    ASSERT_EQ(p.exitCode, 0) << p.err.constData();
    EXPECT_EQ(jsonStrings(p.out), (QStringList{a, b}));

    // A playlist written by Python, in UTF-8 with a character Windows-1252 lacks.
    const QString c = d + QStringLiteral("\u041c\u0443\u0437.opus");
    touch(c);
    const QString theirs = d + QStringLiteral("theirs.vsk");
    const char* write =
        "import sys\n"
        "p=sys.argv[2:]\n"
        "h=['<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>',"
        "'<!DOCTYPE playliste[<!ELEMENT playliste ANY>]>','<playliste m_vaskelo>']\n"
        "e=['<entry name=\"%d\">%s</entry>'%(i,x) for i,x in enumerate(p)]\n"
        "open(sys.argv[1],'wb').write(('\\r\\n'.join(h+e+['</playliste m_vaskelo>'])+'\\r\\n')"
        ".encode('utf-8'))\n";
    // Arguments are the output file, then c and a. enumerate numbers the entries from 0.
    auto pw = run(QString::fromLatin1(kPython), {"-c", QString::fromLatin1(write), theirs, c, a});
    ASSERT_EQ(pw.exitCode, 0) << pw.err.constData();
    auto r = run(testsupport::toolPath(), {"playlist", "read", theirs});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(jsonPaths(r.out), (QStringList{c, a}));
    // Our writer gives the same bytes for the same list.
    QFile f(theirs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Equality here means playlistBytes, for a list holding such a character, writes the same
    // header, 0-based numbers, CRLF endings and UTF-8 bytes as the script.
    EXPECT_EQ(f.readAll(), playlistfile::playlistBytes({c, a}));
}

TEST(PlaylistTool, LoadFillsTheListWithEveryExistingEntryInOrder) {
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    // Several folders interleaved, a repeated entry, a missing file, a folder and names
    // with blanks and non-Latin letters: every existing file keeps its place.
    QStringList entries, expected;
    // Paths are spread over seven folders by i % 7. The files for i = 3, 503, 1003, 1503, 2003 and
    // 2503 are never created, giving six missing entries.
    for (int i = 0; i < 3000; ++i) {
        const QString p =
            d + QStringLiteral("album %1/%2 \u00c9t\u00e9 \u041c.mp3").arg(i % 7).arg(i);
        if (i % 500 != 3)
            touch(p);
        entries << p;
        if (i % 500 != 3)
            expected << p;
        if (i == 10) {
            // After i = 10, the i = 0 file is repeated and the folder album 1 is added. The repeat
            // is expected again, but the folder is not. That gives 3002 entries and 2995 expected
            // paths.
            entries << entries.first() << d + QStringLiteral("album 1");
            expected << expected.first();
        }
    }
    // album 1 already holds files, so its entry is an existing folder, not a missing file.
    QDir().mkpath(d + QStringLiteral("album 1"));
    const QString list = d + QStringLiteral("big.vsk");
    ASSERT_TRUE(playlistfile::Listespeichern(list, entries));
    // With --paths the load prints one path per line, each ending in a newline. Without it, it
    // prints only the count, here 2995.
    auto r = run(testsupport::toolPath(), {"playlist", "load", "--paths", list});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    auto count = run(testsupport::toolPath(), {"playlist", "load", list});
    EXPECT_EQ(count.out, QByteArray::number(expected.size()) + '\n');

    // A list that does not exist makes load exit with 1 and name the file on stderr.
    auto missing = run(testsupport::toolPath(), {"playlist", "load", d + "none.vsk"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("none.vsk")) << missing.err.constData();
}

TEST(PlaylistTool, ScanFindsEveryPlayableFileOnceInNaturalOrder) {
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    // Six playable files plus a jpg and a txt. One extension is uppercase, and 2 and 10 test
    // numeric ordering.
    for (const char* f : {"tree/10 ten.mp3", "tree/2 two.MP3", "tree/cover.jpg", "tree/notes.txt",
                          "tree/b/1.flac", "tree/a/x/9.ogg", "tree/a/x/10.ogg", "tree/a/1.opus"})
        touch(d + QString::fromLatin1(f));
    // A symbolic link back into tree/a. Following it must not list a's files a second time.
    ASSERT_TRUE(QFile::link(d + "tree/a", d + "tree/link to a"));
    const QString t = d + QStringLiteral("tree/");
    auto r = run(testsupport::toolPath(), {"playlist", "scan", "--paths", d + "tree"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Files before subfolders, numbers in natural order, no file twice through the link.
    const QStringList expected = {t + "2 two.MP3", t + "10 ten.mp3", t + "a/1.opus",
                                  t + "a/x/9.ogg", t + "a/x/10.ogg", t + "b/1.flac"};
    EXPECT_EQ(QString::fromUtf8(r.out), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Dropping a file that the tree already holds adds nothing.
    auto again = run(testsupport::toolPath(), {"playlist", "scan", d + "tree", t + "b/1.flac"});
    EXPECT_EQ(again.out, "6\n");
}
