// vaskelo-tool playlist print end to end: the PDF read back with pdftotext and pdfinfo (tools
// we did not write), and the PDF output under a full disk, failing syncs and kills.
#include "base/SafeFile.h"
#include "base/Texts.h"
#include "support/FaultInjection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// The tool speaks English; its messages are compared in that language.
const struct ToolLanguage {
    ToolLanguage() { Language = 2; }
} toolLanguage;

using testsupport::run;
using testsupport::toolPath;

class ToolPrint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (!testsupport::haveProgram(QStringLiteral("pdftotext")) ||
            !testsupport::haveProgram(QStringLiteral("pdfinfo")))
            GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
        music_ = dir_.filePath(QStringLiteral("music"));
        ASSERT_TRUE(QDir().mkpath(music_));
    }

    // A playlist of existing (empty) files with these names, in this order.
    QString playlistOf(const QStringList& names, bool create = true) {
        QStringList args{QStringLiteral("playlist"), QStringLiteral("write"), list()};
        for (const QString& n : names) {
            const QString p = music_ + QLatin1Char('/') + n;
            if (create) {
                EXPECT_TRUE(testsupport::writeFile(p, QByteArray()));
            }
            args << p;
        }
        const auto r = run(toolPath(), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return list();
    }
    QString list() const { return dir_.filePath(QStringLiteral("the list.vsk")); }

    // Prints and returns pdftotext's text (layout kept); json gets the tool's answer.
    QString printAndRead(const QString& pdf, QJsonObject* json = nullptr) {
        const auto r = run(toolPath(), {QStringLiteral("playlist"), QStringLiteral("print"), list(),
                                        QStringLiteral("--pdf"), pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        if (json)
            *json = QJsonDocument::fromJson(r.out).object();
        const auto t =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_EQ(t.exitCode, 0) << t.err.toStdString();
        return QString::fromUtf8(t.out);
    }

    QString pdfInfo(const QString& pdf) {
        return QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}).out);
    }

    QTemporaryDir dir_;
    QString music_;
};

// Each needle found after the one before it.
void expectInOrder(const QString& text, const QStringList& needles) {
    qsizetype at = 0;
    for (const QString& n : needles) {
        const qsizetype found = text.indexOf(n, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << n.toStdString();
        if (found >= 0)
            at = found + n.size();
    }
}

TEST_F(ToolPrint, HeadingsAndEveryTitleInOrderWithApostrophesAndOtherScripts) {
    const QStringList names = {
        QStringLiteral("Don't Stop Me Now.mp3"), QStringLiteral("l'été indien.flac"),
        QStringLiteral("Ärger über Öl.ogg"),     QStringLiteral("Привет мир.mp3"),
        QStringLiteral("Καλημέρα κόσμε.wav"),    QStringLiteral("Rock 'n' Roll \"live\".mp3")};
    playlistOf(names);
    const QString pdf = dir_.filePath(QStringLiteral("out.pdf"));
    QJsonObject json;
    const QString text = printAndRead(pdf, &json);
    EXPECT_EQ(json.value(QStringLiteral("rows")).toInt(), names.size());
    EXPECT_EQ(json.value(QStringLiteral("pages")).toInt(), 1);
    // Title band with the playlist's path, then the header, the rows and the footer.
    expectInOrder(text, QStringList{list(), QStringLiteral("Nr"), QStringLiteral("Titel"),
                                    QStringLiteral("Verzeichnis")} +
                            names + QStringList{QStringLiteral("Seite 1 von 1")});
    EXPECT_TRUE(text.contains(music_ + QLatin1Char('/'))) << text.toStdString();
    const QString info = pdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    // A4 portrait: 595 x 842 points.
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 841"
                                          "(\\.\\d+)?|Page size:\\s+595(\\.\\d+)? x 842"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Playliste")));
    // The print table is thrown away afterwards.
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("VASKELO_DATA_DIR") +
                                   QStringLiteral("playliste.db")));
}

TEST_F(ToolPrint, LongListRunsOverPagesWithHeaderOnEachAndTitleOnce) {
    QStringList names;
    for (int i = 1; i <= 60; ++i)
        names << QStringLiteral("Titel Nummer %1.mp3").arg(i, 3, 10, QLatin1Char('0'));
    playlistOf(names);
    const QString pdf = dir_.filePath(QStringLiteral("long.pdf"));
    QJsonObject json;
    const QString text = printAndRead(pdf, &json);
    EXPECT_EQ(json.value(QStringLiteral("pages")).toInt(), 2);
    expectInOrder(text, names);
    expectInOrder(text, {QStringLiteral("Seite 1 von 2"), QStringLiteral("Seite 2 von 2")});
    EXPECT_EQ(text.count(QStringLiteral("Verzeichnis")), 2);
    EXPECT_EQ(text.count(list()), 1);
    EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
}

TEST_F(ToolPrint, EmptyListPrintsTitleHeaderAndFooter) {
    // Every file of the list is gone, so the loaded list is empty.
    playlistOf({QStringLiteral("gone.mp3")}, false);
    const QString pdf = dir_.filePath(QStringLiteral("empty.pdf"));
    QJsonObject json;
    const QString text = printAndRead(pdf, &json);
    EXPECT_EQ(json.value(QStringLiteral("rows")).toInt(), 0);
    expectInOrder(text, {list(), QStringLiteral("Nr"), QStringLiteral("Titel"),
                         QStringLiteral("Verzeichnis"), QStringLiteral("Seite 1 von 1")});
    EXPECT_FALSE(text.contains(QStringLiteral("gone")));
}

TEST_F(ToolPrint, VeryLongNamesWrapInsideTheirColumnAndNothingIsLost) {
    // As long as a file name may be (255 bytes), in a letter no folder name here contains.
    const QString longName = QString(125, QChar(0x0436)) + QStringLiteral(".mp3");
    playlistOf({longName, QStringLiteral("after.mp3")});
    const QString pdf = dir_.filePath(QStringLiteral("wide.pdf"));
    const QString text = printAndRead(pdf);
    // Wrapped lines: every letter is printed, none is cut off at the column's edge.
    EXPECT_EQ(text.count(QChar(0x0436)), 125);
    expectInOrder(text, {QStringLiteral(".mp3"), QStringLiteral("after.mp3")});
}

TEST_F(ToolPrint, BadArgumentsAndUnreadablePlaylists) {
    const QString pdf = dir_.filePath(QStringLiteral("never.pdf"));
    EXPECT_EQ(
        run(toolPath(), {QStringLiteral("playlist"), QStringLiteral("print"), list()}).exitCode, 2);
    const auto missing =
        run(toolPath(), {QStringLiteral("playlist"), QStringLiteral("print"),
                         dir_.filePath(QStringLiteral("none.vsk")), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(missing.exitCode, 1);
    ASSERT_TRUE(testsupport::writeFile(list(), "this is no playlist"));
    EXPECT_EQ(run(toolPath(), {QStringLiteral("playlist"), QStringLiteral("print"), list(),
                               QStringLiteral("--pdf"), pdf})
                  .exitCode,
              1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(ToolPrint, PdfIsTheOldOrTheNewOneAfterEveryFailurePoint) {
    playlistOf({QStringLiteral("a.mp3"), QStringLiteral("b'c.mp3")});
    const QString outDir = dir_.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outDir));
    const QString pdf = outDir + QStringLiteral("/report.pdf");
    const QStringList args{QStringLiteral("playlist"), QStringLiteral("print"), list(),
                           QStringLiteral("--pdf"), pdf};
    const QByteArray old = "old report";
    ASSERT_TRUE(testsupport::writeFile(pdf, old));
    const QByteArray oldHash = testsupport::fileSha256(pdf);
    testsupport::WriteCounts counts;
    const auto clean = testsupport::runWithFault(toolPath(), args, {}, &counts);
    ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    ASSERT_TRUE(testsupport::readFile(pdf).startsWith("%PDF"));
    ASSERT_GT(counts.bytes, 0);

    int failures = 0, kills = 0;
    for (const testsupport::Fault& f : testsupport::failurePoints(counts)) {
        SCOPED_TRACE(f.describe().toStdString());
        ASSERT_TRUE(testsupport::writeFile(pdf, old));
        const auto r = testsupport::runWithFault(toolPath(), args, f);
        const QByteArray now = testsupport::readFile(pdf);
        const bool isOld = testsupport::fileSha256(pdf) == oldHash;
        // Never half a file, and success only with the whole new one. A fault that hits only
        // the throw-away table's file may leave the run unharmed.
        EXPECT_TRUE(isOld || (now.startsWith("%PDF") && now.trimmed().endsWith("%%EOF")));
        if (f.kind == testsupport::Fault::KillAt || f.kind == testsupport::Fault::KillAfterBytes) {
            ++kills;
            EXPECT_EQ(r.exitCode, -1);
            continue;
        }
        if (r.exitCode == 0) {
            EXPECT_FALSE(isOld);
            continue;
        }
        ++failures;
        EXPECT_TRUE(isOld);
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(fileErrorCause(f.io ? EIO : ENOSPC)) ||
                    err.contains(QStringLiteral("playliste.db")))
            << err.toStdString();
        EXPECT_EQ(testsupport::strayFiles(outDir, {QStringLiteral("report.pdf")}), QStringList());
    }
    EXPECT_GE(kills, 4);
    EXPECT_GE(failures, 4);
    // The next print cleans up what killed ones left: no stray file, no table.
    EXPECT_EQ(testsupport::runWithFault(toolPath(), args, {}).exitCode, 0);
    EXPECT_EQ(testsupport::strayFiles(outDir, {QStringLiteral("report.pdf")}), QStringList());
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("VASKELO_DATA_DIR") +
                                   QStringLiteral("playliste.db")));
}

} // namespace
