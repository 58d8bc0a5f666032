// The manuals are built with the program: each PDF lies where the help entries look for it,
// in both languages, and a tool we did not write reads its heading from it.
#include "base/Texts.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(HelpManuals, builtWhereTheHelpEntriesLookAndReadable) {
    if (!testsupport::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    struct Case {
        int language;
        Tx path;
        const char* heading;
        const char* body; // a sentence further in, so the whole text was laid out
    } cases[] = {
        {1, Tx::HelpFilePath, "Vaskelo – Handbuch", "Das Kommandozeilen-Werkzeug"},
        {2, Tx::HelpFilePath, "Vaskelo manual", "The command-line companion"},
        {1, Tx::CutHelpFilePath, "Vaskelo – Schneid-Modul", "Schnitte verbinden"},
        {2, Tx::CutHelpFilePath, "Vaskelo cut module", "Merge cuts"},
    };
    for (const Case& c : cases) {
        // The text names the file with the other system's separators, as the entries read it.
        const QString rel =
            textFor(c.language, c.path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString pdf = testsupport::buildDir() + QLatin1Char('/') + rel;
        ASSERT_TRUE(QFileInfo(pdf).isFile()) << pdf.toStdString();
        const auto r = testsupport::run(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString text = QString::fromUtf8(r.out);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.heading))) << pdf.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.body))) << pdf.toStdString();
    }
}

} // namespace
