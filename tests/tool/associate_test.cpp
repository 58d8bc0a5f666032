// vaskelo-tool associate end to end in a private HOME: what the desktop's own tools (xdg-mime,
// desktop-file-validate, update-desktop-database) read after registering, a hand-edited
// mimeapps.list kept line by line, a missing program, unreadable lists, and every write under
// a full disk and kills.
#include "base/FileAssociations.h"
#include "base/FileErrors.h"
#include "base/Texts.h"
#include "support/FaultInjection.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const struct ToolLanguage {
    ToolLanguage() { Language = 2; }
} toolLanguage;

// A private HOME with its XDG folders, and system folders that hold nothing, so the desktop
// tools see only what the registration wrote.
class Associate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        home_ = dir_.filePath(QStringLiteral("home"));
        config_ = home_ + QStringLiteral("/.config");
        data_ = home_ + QStringLiteral("/.local/share");
        QDir().mkpath(config_);
        QDir().mkpath(data_);
        QDir().mkpath(dir_.filePath(QStringLiteral("sysdata")));
        QDir().mkpath(dir_.filePath(QStringLiteral("sysconfig")));
        // The program the entry starts: a script that notes its arguments, in a folder whose
        // name needs every kind of quoting a desktop entry has.
        exe_ = dir_.filePath(QStringLiteral("Pro gramme (neu) $x \"q\" `b` back\\slash/vaskelo"));
        QDir().mkpath(QFileInfo(exe_).absolutePath());
        ASSERT_TRUE(writeFile(
            exe_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"));
        QFile::setPermissions(exe_, QFile::permissions(exe_) | QFile::ExeOwner);
    }

    // withSystemData: the system's data folders too, where the MIME database lives.
    QProcessEnvironment env(bool withSystemData = false) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), home_);
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), config_);
        e.insert(QStringLiteral("XDG_DATA_HOME"), data_);
        e.insert(QStringLiteral("XDG_DATA_DIRS"),
                 dir_.filePath(QStringLiteral("sysdata")) +
                     (withSystemData ? QStringLiteral(":/usr/local/share:/usr/share") : QString()));
        e.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir_.filePath(QStringLiteral("sysconfig")));
        for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                              "GNOME_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY",
                              "DBUS_SESSION_BUS_ADDRESS", "BROWSER"})
            e.remove(QString::fromLatin1(v));
        return e;
    }

    testsupport::RunResult run(const QString& program, const QStringList& args,
                               bool withSystemData = false) const {
        QProcess p;
        p.setProcessEnvironment(env(withSystemData));
        p.start(program, args);
        testsupport::RunResult r;
        r.started = p.waitForStarted(30000);
        p.waitForFinished(60000);
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    testsupport::RunResult associate(const QStringList& extra = {}) const {
        return run(testsupport::toolPath(),
                   QStringList{QStringLiteral("associate"), QStringLiteral("--exe"), exe_} + extra);
    }

    QString mimeApps() const { return config_ + QStringLiteral("/mimeapps.list"); }
    QString entry() const { return data_ + QStringLiteral("/applications/vaskelo.desktop"); }

    QTemporaryDir dir_;
    QString home_, config_, data_, exe_;
};

TEST_F(Associate, RegistersBesideTheUsersDefaultsAndDesktopToolsAgree) {
    for (const char* tool : {"xdg-mime", "update-desktop-database", "desktop-file-validate"}) {
        if (!testsupport::haveProgram(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed (xdg-utils, desktop-file-utils)";
    }
    // A user's list as people write it: comments, an odd section, a default of their own.
    QDir().mkpath(data_ + QStringLiteral("/applications"));
    ASSERT_TRUE(writeFile(data_ + QStringLiteral("/applications/other.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\n"
                          "MimeType=audio/mpeg;\n"));
    const QByteArray before = "# my associations\n[Default Applications]\n"
                              "audio/mpeg=other.desktop;\n\n[Odd Section]\nkey = value\n"
                              "[Added Associations]\naudio/mpeg=other.desktop;\n"
                              "text/plain=editor.desktop;\n";
    ASSERT_TRUE(writeFile(mimeApps(), before));

    const auto r = associate();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Vaskelo.mp3\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Vaskelo.opus\n"));

    // Line by line: every line of the user's stays, ours are added or extended.
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = readFile(mimeApps()).split('\n');
    qsizetype j = 0;
    for (const QByteArray& line : a) {
        while (j < b.size() && b[j] != line &&
               !(line == "audio/mpeg=other.desktop;" &&
                 b[j] == "audio/mpeg=other.desktop;vaskelo.desktop;"))
            ++j;
        ASSERT_LT(j, b.size()) << "lost or changed: " << line.toStdString();
        ++j;
    }
    EXPECT_EQ(b.size(), a.size() + associationMimeTypes().size() - 1);

    const auto valid = run(QStringLiteral("desktop-file-validate"), {entry()});
    EXPECT_EQ(valid.exitCode, 0) << valid.out.toStdString();
    const QByteArray text = readFile(entry());
    EXPECT_TRUE(text.contains("\nExec=" + desktopExecArgument(exe_).toUtf8() + " %F\n"))
        << text.toStdString();

    // The default the user chose stays the default; the other types now open with us.
    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                               QStringLiteral("audio/mpeg")})
                  .out.trimmed(),
              "other.desktop");
    for (const QString& t : {QStringLiteral("audio/flac"), QStringLiteral("audio/x-wav"),
                             QStringLiteral("audio/x-opus+ogg"), QStringLiteral("audio/x-adx")})
        EXPECT_EQ(
            run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), t})
                .out.trimmed(),
            "vaskelo.desktop")
            << t.toStdString();

    // Real files: the type the desktop finds for each is one we registered.
    const char* exts[] = {"mp3", "flac", "wav", "ogg", "opus", "mp4"};
    for (const char* e : exts) {
        const QString f = dir_.filePath(QStringLiteral("tone.") + QLatin1String(e));
        ASSERT_TRUE(testsupport::makeTone(f, 0.3));
        const QString type =
            QString::fromUtf8(run(QStringLiteral("xdg-mime"),
                                  {QStringLiteral("query"), QStringLiteral("filetype"), f})
                                  .out.trimmed());
        EXPECT_TRUE(associationMimeTypes().contains(type)) << e << ": " << type.toStdString();
    }

    // A second registration leaves every file as it is.
    const QByteArray list = readFile(mimeApps());
    const QByteArray entryBytes = readFile(entry());
    ASSERT_EQ(associate().exitCode, 0);
    EXPECT_EQ(readFile(mimeApps()), list);
    EXPECT_EQ(readFile(entry()), entryBytes);
}

// GLib's launcher, which reads desktop entries by the book, starts the registered program with
// the file through a path with blanks, quotes, "$", "`" and a backslash.
TEST_F(Associate, DesktopOpenerStartsTheProgramWithTheFile) {
    if (!testsupport::haveProgram(QStringLiteral("gio")))
        GTEST_SKIP() << "gio is not installed (libglib2.0-bin)";
    ASSERT_EQ(associate().exitCode, 0);
    const QString file = dir_.filePath(QStringLiteral("my song.flac"));
    ASSERT_TRUE(testsupport::makeTone(file, 0.3));
    const auto r = run(QStringLiteral("gio"), {QStringLiteral("open"), file}, true);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString args = exe_ + QStringLiteral(".args");
    EXPECT_TRUE(
        testsupport::runUntil([&] { return readFile(args) == file.toUtf8() + '\n'; }, 10000))
        << readFile(args).toStdString();
}

TEST_F(Associate, MissingProgramRegistersNothing) {
    const QStringList before = testsupport::fileTree(home_);
    const QString missing = dir_.filePath(QStringLiteral("nowhere/vaskelo"));
    const auto r = run(testsupport::toolPath(),
                       {QStringLiteral("associate"), QStringLiteral("--exe"), missing});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(tx(Tx::AssociationProgramMissing).arg(missing).toUtf8()))
        << r.err.toStdString();
    EXPECT_EQ(testsupport::fileTree(home_), before);
    // A folder where the program should be is no program either.
    EXPECT_EQ(run(testsupport::toolPath(),
                  {QStringLiteral("associate"), QStringLiteral("--exe"), dir_.path()})
                  .exitCode,
              1);
    EXPECT_EQ(testsupport::fileTree(home_), before);
}

// A list that cannot be read whole is never replaced, and nothing else is written either.
TEST_F(Associate, UnreadableListStopsBeforeAnyWrite) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        int errnum;
    };
    const Case cases[] = {
        {"folder", [](const QString& p) { QDir().mkpath(p); }, EISDIR},
        {"fifo", [](const QString& p) { ASSERT_TRUE(testsupport::makeFifo(p)); }, EINVAL},
        {"huge",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(qint64(64) * 1024 * 1024)); // sparse
         },
         EFBIG},
        {"dangling link",
         [](const QString& p) { QFile::link(QStringLiteral("/nonexistent/list"), p); }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(config_).removeRecursively();
        QDir(data_).removeRecursively();
        QDir().mkpath(config_);
        c.make(mimeApps());
        const QStringList before = testsupport::fileTree(home_);
        const auto r = associate();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(
            tx(Tx::AssociationCannotRead).arg(mimeApps(), fileErrorCause(c.errnum)).toUtf8()))
            << r.err.toStdString();
        EXPECT_EQ(testsupport::fileTree(home_), before);
    }
}

// Every write under a full disk, failing syncs and closes, and kills at every step: the list
// is the user's old one or the finished new one, failures say why, and nothing is left over.
TEST_F(Associate, WritesSurviveFullDiskAndKills) {
    // The desktop refresh tools would run under the fault library too; they are left out.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir_.filePath(QStringLiteral("nobin")).toUtf8());
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_CONFIG_HOME", config_.toUtf8());
    qputenv("XDG_DATA_HOME", data_.toUtf8());
    const QByteArray old = "[Added Associations]\naudio/mpeg=other.desktop;\n# mine\n";
    ASSERT_TRUE(writeFile(mimeApps(), old));
    const QStringList args = {QStringLiteral("associate"), QStringLiteral("--exe"), exe_};

    testsupport::WriteCounts counts;
    const auto clean = testsupport::runWithFault(testsupport::toolPath(), args, {}, &counts);
    ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    const QByteArray fresh = readFile(mimeApps());
    const QByteArray freshEntry = readFile(entry());
    ASSERT_NE(fresh, old);

    int kills = 0, failures = 0;
    for (const testsupport::Fault& f : testsupport::failurePoints(counts)) {
        SCOPED_TRACE(f.describe().toStdString());
        QDir(data_).removeRecursively();
        ASSERT_TRUE(writeFile(mimeApps(), old));
        const auto r = testsupport::runWithFault(testsupport::toolPath(), args, f);
        const QByteArray list = readFile(mimeApps());
        EXPECT_TRUE(list == old || list == fresh) << list.toStdString();
        const QByteArray e = readFile(entry());
        EXPECT_TRUE(e.isEmpty() || e == freshEntry);
        if (f.kind == testsupport::Fault::KillAt || f.kind == testsupport::Fault::KillAfterBytes) {
            ++kills;
            EXPECT_EQ(r.exitCode, -1);
            continue;
        }
        ++failures;
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(list, old);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(fileErrorCause(f.io ? EIO : ENOSPC)))
            << r.err.toStdString();
        EXPECT_EQ(testsupport::strayFiles(config_, {QStringLiteral("mimeapps.list")}),
                  QStringList());
        const QString apps = data_ + QStringLiteral("/applications");
        EXPECT_TRUE(testsupport::strayFiles(apps, {QStringLiteral("vaskelo.desktop")}).isEmpty());
        const QString packages = data_ + QStringLiteral("/mime/packages");
        EXPECT_TRUE(testsupport::strayFiles(packages, {QStringLiteral("vaskelo.xml")}).isEmpty());
    }
    // A later run finishes the work and clears what killed runs left.
    QDir(data_).removeRecursively();
    ASSERT_TRUE(writeFile(mimeApps(), old));
    EXPECT_EQ(testsupport::runWithFault(testsupport::toolPath(), args, {}).exitCode, 0);
    EXPECT_EQ(readFile(mimeApps()), fresh);
    EXPECT_EQ(testsupport::strayFiles(config_, {QStringLiteral("mimeapps.list")}), QStringList());
    EXPECT_GE(kills, 4);
    EXPECT_GE(failures, 6);
    qputenv("PATH", path);
}

} // namespace
