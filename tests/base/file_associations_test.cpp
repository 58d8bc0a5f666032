// The names of the file registration, the table of types and the edit of mimeapps.list:
// extension and prefix forms, the types checked against the desktop's own MIME database,
// and hand-edited lists that keep every byte except the program's own lines.
#include "base/FileAssociations.h"
#include "base/MimeAppsList.h"
#include "support/TestSupport.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// One input pair and the two results it must give: normalized is what NormalizeExtension makes of
// ext, progId what MakeProgId makes of prefix and ext.
struct NameCase {
    const char* prefix;
    const char* ext;
    const char* normalized;
    const char* progId;
};

// The cases fix the rules: blanks around both parts go, a missing leading dot is added to the
// extension, and one trailing dot of the prefix is dropped before joining, so " Vaskelo. " and "
// mp3" become "Vaskelo" and ".mp3", then "Vaskelo.mp3". An empty prefix or a lone dot gives the
// bare extension without its dot; an empty extension leaves the prefix plus one dot.
TEST(FileAssociationNames, ExtensionAndPrefixForms) {
    const NameCase cases[] = {
        {"Vaskelo", ".mp3", ".mp3", "Vaskelo.mp3"},
        {"Vaskelo", "mp3", ".mp3", "Vaskelo.mp3"},
        {"Vaskelo", "  .mp3 ", ".mp3", "Vaskelo.mp3"},
        {"Vaskelo.", "mp3", ".mp3", "Vaskelo.mp3"},
        {" Vaskelo. ", " mp3", ".mp3", "Vaskelo.mp3"},
        // One trailing dot goes, not two.
        {"Vaskelo..", ".mp3", ".mp3", "Vaskelo..mp3"},
        {"", ".flac", ".flac", "flac"},
        {".", "ogg", ".ogg", "ogg"},
        {"Vaskelo", "", "", "Vaskelo."},
        {"Vaskelo", "   ", "", "Vaskelo."},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + "|" + c.ext);
        EXPECT_EQ(NormalizeExtension(QString::fromUtf8(c.ext)), QString::fromUtf8(c.normalized));
        EXPECT_EQ(MakeProgId(QString::fromUtf8(c.prefix), QString::fromUtf8(c.ext)),
                  QString::fromUtf8(c.progId));
    }
}

// The file name is the prefix lower-cased, with one trailing dot dropped and .desktop added, so
// "Vaskelo" and "Vaskelo." give the same name.
TEST(FileAssociationNames, DesktopFileNameFollowsThePrefix) {
    EXPECT_EQ(desktopIdForPrefix(QStringLiteral("Vaskelo")), QStringLiteral("vaskelo.desktop"));
    EXPECT_EQ(desktopIdForPrefix(QStringLiteral("Vaskelo.")), QStringLiteral("vaskelo.desktop"));
    EXPECT_EQ(desktopIdForPrefix(QStringLiteral("Vaskelo-Test")),
              QStringLiteral("vaskelo-test.desktop"));
    // Nothing of a path or a shell word reaches the file name.
    EXPECT_EQ(desktopIdForPrefix(QStringLiteral("../x y$")), QStringLiteral("..xy.desktop"));
    // An empty prefix falls back to the program's own name.
    EXPECT_EQ(desktopIdForPrefix(QString()), QStringLiteral("vaskelo.desktop"));
}

// An extension of blanks normalizes to an empty one, as the name cases show, and registering it
// must put no ProgId and no MIME type into the plan.
TEST(FileAssociationNames, EmptyExtensionAddsNothing) {
    AssociationPlan plan;
    RegisterSingleAssoc(QStringLiteral("Vaskelo."), QStringLiteral("  "), QStringLiteral("x"),
                        QStringLiteral("/bin/true"), &plan);
    EXPECT_TRUE(plan.progIds.isEmpty());
    EXPECT_TRUE(plan.mimeTypes.isEmpty());
}

TEST(FileAssociationTable, FifteenTypesKnownToTheDesktopOrDefinedByUs) {
    const QList<FileAssoc>& t = vaskeloFileAssocs();
    // The table holds exactly 15 entries, beginning with .mp3 and ending with .opus.
    ASSERT_EQ(t.size(), 15);
    EXPECT_EQ(t.first().Ext, QStringLiteral(".mp3"));
    EXPECT_EQ(t.first().Description, QStringLiteral("vaskelo MP3-Datei"));
    EXPECT_EQ(t.last().Ext, QStringLiteral(".opus"));

    // The MIME definitions the program ships, read from the source tree rather than from an
    // installed copy.
    const QByteArray ownXml = testsupport::readFile(
        testsupport::sourceDir() + QStringLiteral("/resources/desktop/vaskelo-mime.xml"));
    QMimeDatabase db;
    for (const FileAssoc& a : t) {
        SCOPED_TRACE(a.Ext.toStdString());
        // Every extension must map to at least one type, and to the same list when spelled in
        // upper case.
        const QStringList types = mimeTypesForExtension(a.Ext);
        ASSERT_FALSE(types.isEmpty());
        // Upper case on disk is the same type.
        EXPECT_EQ(mimeTypesForExtension(a.Ext.toUpper()), types);
        for (const QString& type : types) {
            if (isOwnMimeType(type)) {
                // Both checks are plain substring searches of the XML, so they show the type and
                // the glob appear in it, not that they sit in the same element.
                EXPECT_TRUE(ownXml.contains("type=\"" + type.toUtf8() + "\""));
                EXPECT_TRUE(ownXml.contains("pattern=\"*" + a.Ext.toUtf8() + "\""));
            } else {
                // The shared MIME database knows the name (or has it as an alias).
                EXPECT_TRUE(db.mimeTypeForName(type).isValid()) << type.toStdString();
            }
        }
        // The desktop's database maps a file of this extension to one of our types.
        const QMimeType byName =
            db.mimeTypeForFile(QStringLiteral("x") + a.Ext, QMimeDatabase::MatchExtension);
        // The lookup by file name alone is compared only when the first listed type comes from the
        // shared database; it passes if the type found, or any of its aliases, is among ours.
        if (!isOwnMimeType(types.first())) {
            bool listed = types.contains(byName.name());
            for (const QString& alias : byName.aliases())
                listed = listed || types.contains(alias);
            EXPECT_TRUE(listed) << byName.name().toStdString();
        }
    }
}

// The multi-line regex finds the MimeType line of the packaged entry; its capture stops before the
// last semicolon, so the split yields no empty element and must equal associationMimeTypes item by
// item, in order.
TEST(FileAssociationTable, PackagedEntryListsTheSameTypes) {
    const QString entry = QString::fromUtf8(testsupport::readFile(
        testsupport::sourceDir() + QStringLiteral("/resources/desktop/vaskelo.desktop")));
    const auto m =
        QRegularExpression(QStringLiteral("^MimeType=(.*);$"), QRegularExpression::MultilineOption)
            .match(entry);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).split(QLatin1Char(';')), associationMimeTypes());
}

// Desktop entries as the freedesktop validator reads them: the Exec line of every hostile
// program path is valid, and a path that no entry can hold is refused.
TEST(DesktopEntry, HostileProgramPathsGiveValidEntries) {
    // desktop-file-validate comes from outside the build, so its absence skips the test instead of
    // failing it.
    if (!testsupport::haveProgram(QStringLiteral("desktop-file-validate")))
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    QTemporaryDir dir;
    // Each path carries something an Exec line must quote or escape: blanks and parentheses,
    // double and single quotes, a dollar sign and backticks, a backslash, percent signs including
    // a field code, a semicolon and non-ASCII letters.
    const QString paths[] = {
        QStringLiteral("/opt/vaskelo/vaskelo"),
        QStringLiteral("/home/a b/Programme (neu)/vaskelo"),
        QStringLiteral("/x/\"quoted\"/vaskelo"),
        QStringLiteral("/x/$HOME/`id`/vaskelo"),
        QStringLiteral("/x/back\\slash/vaskelo"),
        QStringLiteral("/x/100%/%f/vaskelo"),
        QStringLiteral("/x/semi;colon/'single'/vaskelo"),
        QStringLiteral("/x/Überspielung/vaskelo"),
    };
    int i = 0;
    for (const QString& p : paths) {
        SCOPED_TRACE(p.toStdString());
        // Each path gets its own numbered file, e0.desktop onward, so a failure points at one
        // entry.
        const QString file = dir.filePath(QStringLiteral("e%1.desktop").arg(i++));
        ASSERT_TRUE(testsupport::writeFile(
            file, desktopEntryText(p, QStringLiteral("vaskelo"), associationMimeTypes())));
        const auto r = testsupport::run(QStringLiteral("desktop-file-validate"), {file});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        // Exit status 0 together with empty standard output means the validator reported nothing
        // at all about the entry.
        EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    }
    // A line break, carriage return or tab cannot be written into an Exec value, so
    // desktopExecArgument gives an empty string for each.
    for (const QString& bad :
         {QStringLiteral("/x/line\nbreak"), QStringLiteral("/x/cr\r"), QStringLiteral("/x/tab\t")})
        EXPECT_TRUE(desktopExecArgument(bad).isEmpty());
}

// ---- mimeapps.list ----------------------------------------------------------------------

const QStringList kTypes = {QStringLiteral("audio/mpeg"), QStringLiteral("audio/flac")};
const QString kId = QStringLiteral("vaskelo.desktop");

// An input list and the exact bytes the edit must make of it.
struct ListCase {
    const char* name;
    QByteArray before;
    QByteArray after;
};

// The cases fix the rules: a missing Added Associations section is appended, other handlers stay
// in front of ours with a separator added where missing, trailing blanks after the last semicolon
// go, new lines follow the file's CRLF ends, a type already listing us is left alone, and Removed
// Associations is untouched.
TEST(MimeAppsList, AddsOnlyOurEntries) {
    const ListCase cases[] = {
        {"empty", "",
         "[Added Associations]\naudio/mpeg=vaskelo.desktop;\naudio/flac=vaskelo.desktop;\n"},
        {"defaults only, no last newline", "[Default Applications]\naudio/mpeg=other.desktop",
         "[Default Applications]\naudio/mpeg=other.desktop\n\n[Added Associations]\n"
         "audio/mpeg=vaskelo.desktop;\naudio/flac=vaskelo.desktop;\n"},
        {"other handlers kept in front",
         "[Added Associations]\naudio/mpeg=a.desktop;b.desktop\naudio/flac=\n",
         "[Added Associations]\naudio/mpeg=a.desktop;b.desktop;vaskelo.desktop;\n"
         "audio/flac=vaskelo.desktop;\n"},
        {"already registered",
         "[Added "
         "Associations]\naudio/flac=vaskelo.desktop;x.desktop;\naudio/mpeg=vaskelo.desktop\n",
         "[Added "
         "Associations]\naudio/flac=vaskelo.desktop;x.desktop;\naudio/mpeg=vaskelo.desktop\n"},
        {"new lines go after the last entry, before comments of the next section",
         "# mine\n[Added Associations]\ntext/plain=ed.desktop;\n\n# about defaults\n"
         "[Default Applications]\naudio/flac=player.desktop\n",
         "# mine\n[Added Associations]\ntext/plain=ed.desktop;\naudio/mpeg=vaskelo.desktop;\n"
         "audio/flac=vaskelo.desktop;\n\n# about defaults\n[Default Applications]\n"
         "audio/flac=player.desktop\n"},
        {"CRLF endings and blanks around the equals sign",
         "[Added Associations]\r\naudio/mpeg = a.desktop ; \r\n",
         "[Added Associations]\r\naudio/mpeg = a.desktop ;vaskelo.desktop;\r\n"
         "audio/flac=vaskelo.desktop;\r\n"},
        {"a repeated section: the later line decides and is the one extended",
         "[Added Associations]\naudio/mpeg=a.desktop;\n[Odd Section]\naudio/mpeg=z\n"
         "[Added Associations]\naudio/mpeg=b.desktop;\n",
         "[Added Associations]\naudio/mpeg=a.desktop;\naudio/flac=vaskelo.desktop;\n"
         "[Odd Section]\naudio/mpeg=z\n[Added "
         "Associations]\naudio/mpeg=b.desktop;vaskelo.desktop;\n"},
        {"removed associations and bytes of another encoding stay",
         "# caf\xe9 \xff\n[Removed Associations]\naudio/mpeg=vaskelo.desktop;\n"
         "[Added Associations]\naudio/mpeg=a.desktop;\naudio/flac=vaskelo.desktop;",
         "# caf\xe9 \xff\n[Removed Associations]\naudio/mpeg=vaskelo.desktop;\n"
         "[Added "
         "Associations]\naudio/mpeg=a.desktop;vaskelo.desktop;\naudio/flac=vaskelo.desktop;"},
        {"a section without entries and a last line without newline", "[Added Associations]",
         "[Added Associations]\naudio/mpeg=vaskelo.desktop;\naudio/flac=vaskelo.desktop;\n"},
    };
    // Each case checks the exact output, that a second run returns it unchanged, and that
    // addedAssociations then lists our entry for both types.
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray once = mimeapps::addAssociations(c.before, kTypes, kId);
        EXPECT_EQ(once, c.after) << once.toStdString();
        // A second registration changes nothing.
        EXPECT_EQ(mimeapps::addAssociations(once, kTypes, kId), once);
        for (const QString& t : kTypes)
            EXPECT_TRUE(mimeapps::addedAssociations(once, t).contains(kId));
    }
}

// Every line of a list with odd content survives in order; only lines of our types change,
// and only by gaining our name at their end.
TEST(MimeAppsList, HandEditedListKeptLineByLine) {
    const QByteArray before =
        "; not a comment in this format, still kept\n"
        "[Default Applications]\naudio/mpeg=other.desktop;\n\n"
        "[Added Associations]\n# keep me\naudio/mpeg=other.desktop;\n"
        "   indented line without equals\n=no key\n[weird [nested] section]\n"
        "audio/flac=nope\n[Added Associations]x\nx-scheme-handler/http=browser.desktop;\n";
    const QByteArray after = mimeapps::addAssociations(before, associationMimeTypes(), kId);
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = after.split('\n');
    // j walks forward through the result; each input line must turn up at or after it, either
    // unchanged or, for the audio/mpeg line, with our name and a semicolon appended, which shows
    // nothing was dropped or reordered.
    qsizetype j = 0;
    for (const QByteArray& line : a) {
        while (j < b.size() && b[j] != line &&
               !(b[j].startsWith(line) && b[j].endsWith(kId.toUtf8() + ';') &&
                 line.startsWith("audio/mpeg=other")))
            ++j;
        ASSERT_LT(j, b.size()) << "lost: " << line.toStdString();
        ++j;
    }
    // audio/mpeg is extended in place and every other type gets a line of its own, so the line
    // count grows by the number of types minus one.
    EXPECT_EQ(b.size() - a.size(), associationMimeTypes().size() - 1);
    // Our name goes after the handler already there, not in its place.
    EXPECT_EQ(mimeapps::addedAssociations(after, QStringLiteral("audio/mpeg")),
              (QStringList{QStringLiteral("other.desktop"), kId}));
    // The line in the section that only looks like ours is not ours.
    EXPECT_TRUE(after.contains("[Added Associations]x\nx-scheme-handler/http=browser.desktop;\n"));
}

// Random lists built from the pieces real ones are made of, and raw bytes: the edit is
// idempotent, lists the program for every type, and keeps every line that is not one of our
// types' lines, in order.
TEST(MimeAppsList, RandomListsKeepForeignLines) {
    // Besides real headers and key lines, the pieces include near misses: a header without its
    // closing bracket, one with blanks around it, blanks around the equals sign, an empty handler
    // between semicolons, a lone equals sign, a bare carriage return and raw bytes.
    const QList<QByteArray> pieces = {"[Added Associations]",
                                      "[Default Applications]",
                                      "[Removed Associations]",
                                      "[Added Associations",
                                      " [Added Associations] ",
                                      "# comment",
                                      "",
                                      "audio/mpeg=a.desktop;",
                                      "audio/flac=",
                                      "audio/mpeg = vaskelo.desktop",
                                      "audio/ogg=b.desktop;;c.desktop",
                                      "text/plain=x.desktop",
                                      "=",
                                      "garbage \xff\x00 bytes",
                                      "audio/x-wav=vaskelo.desktop;",
                                      "\r",
                                      "[Odd]"};
    // A fixed seed makes every round repeat exactly, so a failure can be rerun.
    std::mt19937 rng(20261213);
    const QStringList types = associationMimeTypes();
    for (int round = 0; round < 3000; ++round) {
        QByteArray before;
        // Up to 11 pieces; about one in seven is 0 to 8 random bytes, which may themselves hold
        // newlines or NUL.
        const int n = int(rng() % 12);
        for (int i = 0; i < n; ++i) {
            if (rng() % 7 == 0) {
                for (int k = int(rng() % 9); k > 0; --k)
                    before += char(rng() % 256);
            } else {
                before += pieces[int(rng() % pieces.size())];
            }
            // Every piece but the last ends its line, the last only half the time, and about one
            // line end in five is CRLF.
            if (i + 1 < n || rng() % 2)
                before += rng() % 5 == 0 ? "\r\n" : "\n";
        }
        // Percent encoding keeps the raw bytes of the failing input readable in the trace.
        SCOPED_TRACE(before.toPercentEncoding().toStdString());
        const QByteArray after = mimeapps::addAssociations(before, types, kId);
        // ASSERT rather than EXPECT stops at the first bad round, whose input the trace shows.
        ASSERT_EQ(mimeapps::addAssociations(after, types, kId), after);
        for (const QString& t : types)
            ASSERT_TRUE(mimeapps::addedAssociations(after, t).contains(kId)) << t.toStdString();
        // Lines that are not key lines of our types come through unchanged and in order.
        const auto foreign = [&](const QByteArray& text) {
            QList<QByteArray> out;
            for (QByteArray line : text.split('\n')) {
                // The key is the text before the first equals sign, trimmed, so a line such as
                // audio/mpeg = vaskelo.desktop counts as a line of our type and may change.
                const QByteArray key = line.left(line.indexOf('=')).trimmed();
                if (line.contains('=') && types.contains(QString::fromUtf8(key)))
                    continue;
                out.append(line);
            }
            return out;
        };
        QList<QByteArray> a = foreign(before), b = foreign(after);
        qsizetype j = 0;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QByteArray& line = a[i];
            // The last line may gain its line end; new lines and headers may be added.
            const bool last = i + 1 == a.size();
            // An input line may reappear only at or after j; the last one may come back ending in
            // a carriage return when the line end it gains is CRLF.
            while (j < b.size() && b[j] != line && !(last && b[j] == line + '\r'))
                ++j;
            ASSERT_LT(j, b.size()) << "lost: " << line.toStdString();
            ++j;
        }
    }
}

} // namespace
