// The credits list names every library and tool the build uses, with a licence; a broken
// list file is refused with the line it breaks on; the tool prints the same list.
#include "settings/Credits.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Build names the project uses: pkg-config modules, programs linked into the program folder,
// Qt, and programs the code looks up on the PATH.
QSet<QString> usedBuildNames() {
    // Qt is seeded by hand because none of the three patterns below would find it.
    QSet<QString> names{QStringLiteral("Qt6")};
    // Takes everything after IMPORTED_TARGET up to the closing parenthesis. For example,
    // pkg_check_modules(AV REQUIRED IMPORTED_TARGET libavformat libavcodec) yields libavformat and
    // libavcodec, while $ variables and REQUIRED are dropped below.
    const QRegularExpression pkg(
        QStringLiteral(R"re(pkg_check_modules\(\w+[^)]*IMPORTED_TARGET([^)]*)\))re"));
    // Takes the second argument, so vaskelo_tool_link(target lame) yields lame.
    const QRegularExpression link(QStringLiteral(R"re(vaskelo_tool_link\(\S+\s+(\S+)\))re"));
    // Takes only names written as a literal inside QStringLiteral; a name built at run time is not
    // seen.
    const QRegularExpression lookup(
        QStringLiteral(R"re(findExecutable\(QStringLiteral\("([^"]+)"\))re"));
    // The top CMakeLists.txt plus every file under src and resources, at any depth.
    QStringList files{testsupport::sourceDir() + QStringLiteral("/CMakeLists.txt")};
    for (const char* folder : {"/src", "/resources"}) {
        QDirIterator it(testsupport::sourceDir() + QLatin1String(folder),
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    for (const QString& f : files) {
        // The CMake patterns run only on CMakeLists.txt files and the lookup pattern only on .cpp
        // files; all other files are skipped.
        const bool cmake = f.endsWith(QLatin1String("CMakeLists.txt"));
        const bool code = f.endsWith(QLatin1String(".cpp"));
        if (!cmake && !code)
            continue;
        const QString text = QString::fromUtf8(testsupport::readFile(f));
        if (cmake) {
            for (auto m = pkg.globalMatch(text); m.hasNext();)
                for (const QString& n : m.next().captured(1).split(
                         QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    if (!n.startsWith(QLatin1Char('$')) && n != QLatin1String("REQUIRED"))
                        names.insert(n);
            for (auto m = link.globalMatch(text); m.hasNext();)
                names.insert(m.next().captured(1));
        } else {
            for (auto m = lookup.globalMatch(text); m.hasNext();)
                names.insert(m.next().captured(1));
        }
    }
    return names;
}

TEST(Credits, EveryLibraryAndToolOfTheBuildIsListedWithALicence) {
    const QList<settings::CreditEntry> list = settings::builtInCredits();
    // Guards against a list that failed to load, which would make every check below pass.
    ASSERT_GT(list.size(), 10);
    QSet<QString> covered;
    for (const settings::CreditEntry& e : list) {
        EXPECT_FALSE(e.licence.isEmpty()) << e.name.toStdString();
        EXPECT_FALSE(e.useGerman.isEmpty() || e.useEnglish.isEmpty()) << e.name.toStdString();
        for (const QString& n : e.covers)
            covered.insert(n);
    }
    const QSet<QString> used = usedBuildNames();
    // Without this check, a scan that found no build files would leave only Qt6, and the coverage
    // loop would test almost nothing.
    EXPECT_TRUE(used.contains(QStringLiteral("libavformat")) &&
                used.contains(QStringLiteral("lame")))
        << "the build files were not found or not understood";
    // Every name the build uses must appear in the covers list of some entry, not necessarily
    // under its own name.
    for (const QString& n : used)
        EXPECT_TRUE(covered.contains(n)) << "not in resources/credits.tsv: " << n.toStdString();
}

TEST(Credits, BrokenListsAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        QByteArray text;
        // For a refused list, the line number must appear in the error as "line N:".
        int rows; // -1: refused
        int line;
    };
    // Six tab-separated columns; the fifth and sixth are the German and English text.
    const QByteArray good = "A\tMIT\thttps://a.example/\ta\tfür a\tfor a";
    const Case cases[] = {
        {"comments, blank lines, CRLF", "# head\n\n" + good + "\r\n" + good + "\n", 2, 0},
        {"five columns", "# x\n" + good + "\nB\tMIT\thttps://b/\tb\tfür b\n", -1, 3},
        {"script address", "C\tMIT\tjavascript:alert(1)\tc\tx\ty\n", -1, 1},
        {"empty licence", "D\t\thttps://d/\td\tx\ty\n", -1, 1},
        {"binary garbage", QByteArray(4096, '\xff') + "\t\t\n", -1, 1},
        {"empty file", "", 0, 0},
    };
    for (const Case& c : cases) {
        QString error;
        const auto rows = settings::parseCredits(c.text, &error);
        if (c.rows < 0) {
            EXPECT_TRUE(rows.isEmpty()) << c.name;
            EXPECT_TRUE(error.contains(QStringLiteral("line %1:").arg(c.line)))
                << c.name << " " << error.toStdString();
        } else {
            EXPECT_EQ(rows.size(), c.rows) << c.name;
            EXPECT_TRUE(error.isEmpty()) << c.name;
        }
    }
}

TEST(Credits, RichTextEscapesWhatTheListHolds) {
    // Markup characters sit in the name, the licence and the address; the address also holds & and
    // double quotes, which must survive inside an attribute.
    const auto rows = settings::parseCredits(
        "<b>Lib</b> & Co\tGPL <2>\thttps://x.example/?a=1&b=\"2\"\tx\tü\tu\n", nullptr);
    ASSERT_EQ(rows.size(), 1);
    const QString html = settings::creditsHtml(rows, 2);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Lib&lt;/b&gt; &amp; Co")));
    EXPECT_TRUE(html.contains(QStringLiteral("GPL &lt;2&gt;")));
    // Inside href the & and the quotes are escaped too, so the value cannot end the attribute
    // early.
    EXPECT_TRUE(
        html.contains(QStringLiteral("href=\"https://x.example/?a=1&amp;b=&quot;2&quot;\"")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Lib")));
}

TEST(Credits, ToolPrintsTheListInEitherLanguage) {
    const QList<settings::CreditEntry> list = settings::builtInCredits();
    for (bool german : {false, true}) {
        QStringList args{QStringLiteral("credits")};
        if (german)
            args << QStringLiteral("--german");
        // Runs the built tool in a child process, once in English and once with --german.
        const auto r = testsupport::run(testsupport::toolPath(), args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString out = QString::fromUtf8(r.out);
        EXPECT_TRUE(
            out.contains(german ? QStringLiteral("Lizenz: ") : QStringLiteral("Licence: ")));
        for (const settings::CreditEntry& e : list) {
            // Each name must end a line of its own, not merely occur somewhere in the output.
            EXPECT_TRUE(out.contains(e.name + QLatin1Char('\n'))) << e.name.toStdString();
            EXPECT_TRUE(out.contains(e.licence)) << e.name.toStdString();
            EXPECT_TRUE(out.contains(german ? e.useGerman : e.useEnglish)) << e.name.toStdString();
        }
    }
    // An argument after "credits" makes the tool exit with code 2.
    EXPECT_EQ(testsupport::run(testsupport::toolPath(), {"credits", "extra"}).exitCode, 2);
}

} // namespace
