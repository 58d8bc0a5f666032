// The Debian package: built with CPack (or taken from VASKELO_PACKAGE or the build folder when
// it is newer than the programs), unpacked with dpkg-deb into a scratch root and run from
// there. The installed programs find their tools and data through the program folder's links,
// keep settings in the user's XDG folders, and the desktop files pass the desktop's checks.
#include "base/FileAssociations.h"
#include "base/Version.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using testsupport::readFile;

// A package fresher than the programs it holds, or none.
QString existingPackage() {
    // VASKELO_PACKAGE is taken as given, without the freshness check below, so a package built
    // elsewhere can be put under trial.
    const QString given = qEnvironmentVariable("VASKELO_PACKAGE");
    if (!given.isEmpty())
        return given;
    // QDir::Time lists the newest file first, so the first .deb at least as new as the tool binary
    // is the newest one that holds these programs; older ones are passed over. An empty result
    // makes SetUpTestSuite build the package with cpack.
    const QDir build(testsupport::buildDir());
    const QDateTime programs = QFileInfo(testsupport::toolPath()).lastModified();
    for (const QFileInfo& f :
         build.entryInfoList({QStringLiteral("vaskelo_*.deb")}, QDir::Files, QDir::Time)) {
        if (f.lastModified() >= programs)
            return f.absoluteFilePath();
    }
    return {};
}

// The package is found or built and unpacked once per suite into static members; every test reads
// that shared state, and SetUp turns it into a skip or a failure for each test.
class Package : public ::testing::Test {
protected:
    // Order matters: without dpkg-deb nothing can be unpacked, so that check comes first and
    // returns before dir_ is made; cpack is only needed when no package already exists.
    static void SetUpTestSuite() {
        if (!testsupport::haveProgram(QStringLiteral("dpkg-deb"))) {
            skip_ = "dpkg-deb is not installed (dpkg): the package cannot be unpacked";
            return;
        }
        // Holds the cpack output, the unpacked root and each test's home folder; TearDownTestSuite
        // deletes it, which removes all of them.
        dir_ = new QTemporaryDir;
        deb_ = existingPackage();
        if (deb_.isEmpty()) {
            if (!testsupport::haveProgram(QStringLiteral("cpack"))) {
                skip_ = "cpack is not installed and no package was built";
                return;
            }
            const QString out = dir_->filePath(QStringLiteral("out"));
            // The third argument is the run's time limit in milliseconds, so a stuck cpack fails
            // the suite after 280 s instead of blocking it.
            const auto r =
                testsupport::run(QStringLiteral("cpack"),
                                 {QStringLiteral("--config"),
                                  testsupport::buildDir() + QStringLiteral("/CPackConfig.cmake"),
                                  QStringLiteral("-B"), out},
                                 280000);
            // Kept so SetUp can print why no package came out, instead of only saying that none
            // was built.
            buildLog_ = r.out + r.err;
            const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
            // Both a zero exit with no .deb and a .deb with a non-zero exit leave deb_ empty; when
            // several .deb files appear, the first listed is used.
            if (r.exitCode == 0 && !debs.isEmpty())
                deb_ = out + QLatin1Char('/') + debs.first();
        }
        // Set even when there is no package; SetUp stops every test before it is used.
        root_ = dir_->filePath(QStringLiteral("root"));
        // dpkg-deb -x extracts the file tree without running any install scripts, so installed
        // paths appear under root_, e.g. root_ + "/usr/bin/vaskelo-tool".
        if (!deb_.isEmpty())
            unpacked_ =
                testsupport::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root_})
                    .exitCode == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // skip_ comes first: a missing tool skips every test, while a failed build or unpack fails
    // every test with the build log or the package path.
    void SetUp() override {
        if (skip_)
            GTEST_SKIP() << skip_;
        ASSERT_FALSE(deb_.isEmpty()) << "the package was not built:\n" << buildLog_.toStdString();
        ASSERT_TRUE(unpacked_) << deb_.toStdString();
    }

    // Runs an unpacked program with a HOME of its own and no data-folder override.
    testsupport::RunResult runInstalled(const QString& program, const QStringList& args,
                                        const QString& home) const {
        // Dropping VASKELO_DATA_DIR and LD_LIBRARY_PATH makes the program find its data and
        // libraries as an installed copy would; the XDG variables keep its settings inside the
        // given home, where the tests look for them.
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("VASKELO_DATA_DIR"));
        e.remove(QStringLiteral("LD_LIBRARY_PATH"));
        e.insert(QStringLiteral("HOME"), home);
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        p.setProcessEnvironment(e);
        // program starts with '/', so it is appended straight to the root path.
        p.start(root_ + program, args);
        testsupport::RunResult r;
        r.started = p.waitForStarted();
        p.waitForFinished(60000);
        // A crash or a kill by signal reports -1 rather than whatever exit code Qt holds.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // dpkg-deb -f prints one control field; the trailing newline is trimmed so the value compares
    // to plain strings.
    QString field(const QString& name) const {
        return QString::fromUtf8(
            testsupport::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, name})
                .out.trimmed());
    }

    // Static inline members are shared by every test of the suite and start as null, empty and
    // false until SetUpTestSuite fills them.
    static inline const char* skip_ = nullptr;
    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString deb_;
    static inline QString root_;
    static inline QByteArray buildLog_;
    static inline bool unpacked_ = false;
};

TEST_F(Package, ToolRunsFromTheUnpackedTree) {
    const QString home = dir_->filePath(QStringLiteral("home1"));
    QDir().mkpath(home);
    const auto r =
        runInstalled(QStringLiteral("/usr/bin/vaskelo-tool"), {QStringLiteral("--version")}, home);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Matching the version compiled into this test shows the package holds this build's programs,
    // not an older one.
    EXPECT_EQ(QString::fromUtf8(r.out.trimmed()), programVersion());
    // The program itself is there and links only system libraries.
    EXPECT_TRUE(QFileInfo(root_ + QStringLiteral("/usr/bin/vaskelo")).isExecutable());
    // ldd prints "not found" for each shared library it cannot resolve, so its absence means every
    // dependency comes from the system.
    const auto ldd = testsupport::run(QStringLiteral("ldd"),
                                      {root_ + QStringLiteral("/usr/lib/vaskelo/vaskelo")});
    EXPECT_FALSE(ldd.out.contains("not found")) << ldd.out.toStdString();
}

TEST_F(Package, SettingsGoToTheUsersFoldersNotTheProgramFolder) {
    const QString home = dir_->filePath(QStringLiteral("home2"));
    QDir().mkpath(home);
    // A listing of every path under the unpacked root; comparing it after the write shows nothing
    // was written into the program folder.
    const QStringList before = testsupport::fileTree(root_);
    const auto set = runInstalled(QStringLiteral("/usr/bin/vaskelo-tool"),
                                  {QStringLiteral("settings"), QStringLiteral("set"),
                                   QStringLiteral("language"), QStringLiteral("2")},
                                  home);
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // The settings file lies under XDG_DATA_HOME, not XDG_CONFIG_HOME.
    EXPECT_TRUE(readFile(home + QStringLiteral("/.local/share/vaskelo/vaskelo.ini"))
                    .contains("language=2"));
    EXPECT_EQ(testsupport::fileTree(root_), before);
    // A second process reads the value back, so it was stored on disk and not only held in memory.
    const auto get = runInstalled(
        QStringLiteral("/usr/bin/vaskelo-tool"),
        {QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("language")}, home);
    EXPECT_EQ(get.out.trimmed(), "2");
}

// The installed program itself starts without a display, keeps its settings in the user's
// folder and ends in order on a terminate signal, leaving the program folder as it was.
TEST_F(Package, ProgramStartsAndKeepsTheProgramFolderClean) {
    const QString home = dir_->filePath(QStringLiteral("home3"));
    const QString runtime = dir_->filePath(QStringLiteral("runtime3"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList before = testsupport::fileTree(root_);
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("VASKELO_DATA_DIR"));
    e.insert(QStringLiteral("HOME"), home);
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    e.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The offscreen platform lets the GUI start without a display.
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(e);
    p.start(root_ + QStringLiteral("/usr/bin/vaskelo"), {});
    ASSERT_TRUE(p.waitForStarted());
    const QString ini = home + QStringLiteral("/.local/share/vaskelo/vaskelo.ini");
    // The settings file appearing within 30 s is taken as the sign that the program has started.
    const bool wrote = testsupport::runUntil([&] { return QFileInfo::exists(ini); }, 30000);
    // terminate sends SIGTERM; kill follows only after 20 s, so no process outlives the test. A
    // NormalExit status then shows the program handled the signal and exited itself rather than
    // dying from it.
    p.terminate();
    const bool ended = p.waitForFinished(20000);
    if (!ended)
        p.kill();
    EXPECT_TRUE(wrote) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(ended);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(testsupport::fileTree(root_), before);
}

TEST_F(Package, FilesLieWhereTheDesktopLooks) {
    const QString usr = root_ + QStringLiteral("/usr");
    // Data under share/vaskelo, reached from the program folder.
    for (const char* f : {"Datas/Genres.txt", "styles/Cyan Dusk.qss"}) {
        // canonicalFilePath follows links, so the path under lib/vaskelo must resolve to the very
        // file under share/vaskelo; a dangling link yields an empty path and fails the comparison.
        EXPECT_TRUE(QFileInfo(usr + QStringLiteral("/share/vaskelo/") + QLatin1String(f)).isFile())
            << f;
        EXPECT_EQ(
            QFileInfo(usr + QStringLiteral("/lib/vaskelo/") + QLatin1String(f)).canonicalFilePath(),
            QFileInfo(usr + QStringLiteral("/share/vaskelo/") + QLatin1String(f))
                .canonicalFilePath())
            << f;
    }
    // The tools where the program looks for them point at Debian's, inside the same root.
    const QPair<const char*, const char*> tools[] = {{"ffmpeg/ffmpeg", "ffmpeg"},
                                                     {"bin/lame", "lame"},
                                                     {"bin/oggenc2", "oggenc"},
                                                     {"bin/flac", "flac"}};
    for (const auto& [link, program] : tools) {
        const QString l = usr + QStringLiteral("/lib/vaskelo/") + QLatin1String(link);
        // readlink does not add a terminating zero; only the n bytes it reports are used.
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(l).constData(), target, sizeof target);
        ASSERT_GT(n, 0) << link;
        const QString rel = QFile::decodeName(QByteArray(target, int(n)));
        // A relative target keeps the link working inside the scratch root; an absolute one would
        // point at the host's files.
        EXPECT_FALSE(rel.startsWith(QLatin1Char('/'))) << link;
        // Resolving against the link's folder, e.g. usr/lib/vaskelo/bin with ../../../bin/lame,
        // gives usr/bin/lame.
        EXPECT_EQ(QDir::cleanPath(QFileInfo(l).absolutePath() + QLatin1Char('/') + rel),
                  usr + QStringLiteral("/bin/") + QLatin1String(program))
            << link;
    }

    const QString entry = usr + QStringLiteral("/share/applications/vaskelo.desktop");
    ASSERT_TRUE(QFileInfo(entry).isFile());
    if (testsupport::haveProgram(QStringLiteral("desktop-file-validate"))) {
        const auto v = testsupport::run(QStringLiteral("desktop-file-validate"), {entry});
        EXPECT_EQ(v.exitCode, 0) << v.out.toStdString();
    }
    // The surrounding newlines make the match a whole line, not a fragment of a longer one.
    EXPECT_TRUE(readFile(entry).contains("\nExec=vaskelo %F\n"));
    // The MimeType line must be the shared association list joined by ';' with a trailing ';', so
    // the desktop file and the program agree on the types.
    EXPECT_TRUE(readFile(entry).contains(
        "\nMimeType=" + associationMimeTypes().join(QLatin1Char(';')).toUtf8() + ";\n"));
    // The installed type file must be byte for byte the one in the source tree.
    EXPECT_EQ(
        readFile(usr + QStringLiteral("/share/mime/packages/vaskelo.xml")),
        readFile(testsupport::sourceDir() + QStringLiteral("/resources/desktop/vaskelo-mime.xml")));
    if (testsupport::haveProgram(QStringLiteral("update-mime-database"))) {
        // The type file is one the desktop's database compiles.
        const QString mime = dir_->filePath(QStringLiteral("mime"));
        QDir().mkpath(mime + QStringLiteral("/packages"));
        QFile::copy(usr + QStringLiteral("/share/mime/packages/vaskelo.xml"),
                    mime + QStringLiteral("/packages/vaskelo.xml"));
        const auto u = testsupport::run(QStringLiteral("update-mime-database"), {mime});
        EXPECT_EQ(u.exitCode, 0) << u.err.toStdString();
        EXPECT_TRUE(readFile(mime + QStringLiteral("/globs2")).contains(":audio/x-adx:*.adx"));
    }

    // Icons: a PNG of the right size in every hicolor size.
    for (int n : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // A PNG begins with an 8-byte signature and then the IHDR chunk, whose 4-byte length and
        // type are followed by the big-endian width at offset 16 and height at offset 20; more
        // than 24 bytes are needed to read both.
        const QByteArray png =
            readFile(usr + QStringLiteral("/share/icons/hicolor/%1x%1/apps/vaskelo.png").arg(n));
        ASSERT_GT(png.size(), 24) << n;
        EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n")) << n;
        EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 16), quint32(n));
        EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 20), quint32(n));
    }
}

TEST_F(Package, ControlFieldsNameTheRuntimePackages) {
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("vaskelo"));
    EXPECT_EQ(field(QStringLiteral("Version")), programVersion());
    // Only a substring check is made, so version constraints or alternatives inside Depends do not
    // affect it.
    const QString depends = field(QStringLiteral("Depends"));
    for (const char* p : {"ffmpeg", "lame", "vorbis-tools", "flac", "qt6-qpa-plugins",
                          "timgm6mb-soundfont", "libqt6core6", "libsqlite3-0", "libpulse0"})
        EXPECT_TRUE(depends.contains(QLatin1String(p))) << p << " in " << depends.toStdString();
}

} // namespace
