// vaskelo-tool playlist end to end, and the file checked by a reader we did not write.
#include "playlist/PlaylistFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using testsupport::run;

namespace {

void touch(const QString& path) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

QStringList jsonPaths(const QByteArray& out) {
    QStringList paths;
    for (const QJsonValue& v : QJsonDocument::fromJson(out).array())
        paths << v.toString();
    return paths;
}

const char* kPython = "/usr/bin/python3";

} // namespace

TEST(PlaylistTool, WriteThenReadKeepsExistingFilesInOrder) {
    if (!QFile::exists(testsupport::toolPath()))
        GTEST_SKIP() << "vaskelo-tool not built";
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
    const QStringList paths = {d + QStringLiteral("b & c.mp3"), d + QStringLiteral("gone.mp3"),
                               d + QStringLiteral("\u00e9t\u00e9 <1>.flac")};
    touch(paths[0]);
    touch(paths[2]);
    const QString file = d + QStringLiteral("out.vsk");
    auto w = run(testsupport::toolPath(), QStringList{"playlist", "write", file} + paths);
    ASSERT_EQ(w.exitCode, 0) << w.err.constData();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), playlistfile::playlistBytes(paths));

    auto r = run(testsupport::toolPath(), {"playlist", "read", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(jsonPaths(r.out), (QStringList{paths[0], paths[2]}));

    auto bad = run(testsupport::toolPath(), {"playlist", "read", d + QStringLiteral("none.vsk")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.err.contains("can't find the Playlist"));
}

TEST(PlaylistTool, PythonReadsOursAndWeReadPythons) {
    if (!QFile::exists(testsupport::toolPath()) || !QFile::exists(QString::fromLatin1(kPython)))
        GTEST_SKIP() << "vaskelo-tool or python3 missing";
    QTemporaryDir tmp;
    const QString d = tmp.path() + QLatin1Char('/');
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
    auto p = run(QString::fromLatin1(kPython), {"-c", QString::fromLatin1(parse), ours});
    ASSERT_EQ(p.exitCode, 0) << p.err.constData();
    EXPECT_EQ(jsonPaths(p.out), (QStringList{a, b}));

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
    auto pw = run(QString::fromLatin1(kPython), {"-c", QString::fromLatin1(write), theirs, c, a});
    ASSERT_EQ(pw.exitCode, 0) << pw.err.constData();
    auto r = run(testsupport::toolPath(), {"playlist", "read", theirs});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(jsonPaths(r.out), (QStringList{c, a}));
    // Our writer gives the same bytes for the same list.
    QFile f(theirs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), playlistfile::playlistBytes({c, a}));
}
