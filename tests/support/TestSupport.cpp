/*
 * Runs programs and collects their output, makes and hashes fixtures, and redirects HOME and the
 * data folder to scratch places. run takes a plain fork and exec path in thread-sanitizer builds
 * and QProcess otherwise; makeTone, decodedPcmSha256 and python3 all go through it. ScratchHome
 * saves the variables it overwrites and restores them when destroyed.
 */
#include "support/TestSupport.h"

#include "base/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#include <QTemporaryFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#endif

namespace testsupport {

ExecArgs::ExecArgs(const QString& program, const QStringList& args) {
    store_.push_back(program.toLocal8Bit());
    for (const QString& a : args)
        store_.push_back(a.toLocal8Bit());
    // Pointers are taken only after store_ holds all its elements, so no later push_back can move
    // them; the trailing null ends the list for execvp.
    for (QByteArray& b : store_)
        argv_.push_back(b.data());
    argv_.push_back(nullptr);
}

#if defined(__SANITIZE_THREAD__)
namespace {
// QProcess starts its child with a vfork-style clone the race detector cannot see: the child
// runs on the parent's memory and leaves the parent thread's bookkeeping half updated, after
// which every lock of that thread looks unordered to the other threads. A plain fork() is
// followed by the detector, so the sanitizer build starts fixture programs this way.
RunResult runForked(const QString& program, const QStringList& args, int timeoutMs) {
    RunResult r;
    QTemporaryFile outFile, errFile;
    if (!outFile.open() || !errFile.open())
        return r;
    const ExecArgs argv(program, args);
    int report[2]; // closes on a successful exec; carries errno when exec fails
    if (::pipe2(report, O_CLOEXEC) != 0)
        return r;
    const int outFd = outFile.handle();
    const int errFd = errFile.handle();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return r;
    }
    // In the child: stdin from /dev/null, stdout and stderr into the temporary files, then exec.
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execvp(argv.argv()[0], argv.argv());
        // Reached only when exec failed; _exit skips the exit handlers and destructors of the
        // copied process.
        const int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int e = 0;
    // The parent closed its write end, so read sees end-of-file once exec closes the child's copy:
    // 0 bytes means started, a full errno means exec failed.
    r.started = ::read(report[0], &e, sizeof e) != sizeof e;
    ::close(report[0]);
    int status = 0;
    QElapsedTimer t;
    t.start();
    // Polls every 5 ms; past timeoutMs the child is killed and reaped so no zombie is left.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (t.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The child moved the shared file offsets; read the files afresh by name.
    const auto contents = [](const QTemporaryFile& file) {
        QFile f(file.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    r.out = contents(outFile);
    r.err = contents(errFile);
    // A child ended by a signal, killed on timeout or never started reports -1.
    r.exitCode = r.started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
} // namespace
#endif

RunResult run(const QString& program, const QStringList& args, int timeoutMs) {
#if defined(__SANITIZE_THREAD__)
    // The sanitizer build returns here, so the QProcess path below serves only the other builds.
    return runForked(program, args, timeoutMs);
#endif
    RunResult r;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    r.started = p.waitForStarted(30000);
    if (!r.started)
        return r;
    // On timeout the child is killed and then waited for, so output written before the kill is
    // still collected.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

bool haveProgram(const QString& program) {
    if (QFileInfo(program).isAbsolute())
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString buildDir() {
    return QStringLiteral(VASKELO_BUILD_DIR);
}
QString sourceDir() {
    return QStringLiteral(VASKELO_SOURCE_DIR);
}
QString toolPath() {
    return buildDir() + QStringLiteral("/vaskelo-tool");
}

bool makeTone(const QString& path, double seconds, int frequency, int rate, int channels,
              const QStringList& codecArgs) {
    // With seconds 1.5 and the defaults the source reads
    // sine=frequency=440:sample_rate=44100:duration=1.5; -y overwrites an existing file.
    QStringList args = {QStringLiteral("-nostdin"),
                        QStringLiteral("-v"),
                        QStringLiteral("error"),
                        QStringLiteral("-y"),
                        QStringLiteral("-f"),
                        QStringLiteral("lavfi"),
                        QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                            .arg(frequency)
                            .arg(rate)
                            .arg(seconds),
                        QStringLiteral("-ac"),
                        QString::number(channels)};
    // codecArgs come after the input and before the path, so ffmpeg applies them as output
    // options.
    args += codecArgs;
    args << path;
    const RunResult r = run(QStringLiteral("ffmpeg"), args);
    return r.exitCode == 0 && QFileInfo::exists(path);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool installDefaultStyle(const QString& appDir) {
    const QString folder = appDir + QStringLiteral("/styles/");
    // QFile::copy refuses to overwrite, so a second call into the same folder returns false.
    return QDir().mkpath(folder) &&
           QFile::copy(sourceDir() + QStringLiteral("/resources/styles/Cyan Dusk.qss"),
                       folder + QStringLiteral("Cyan Dusk.qss"));
}

QStringList fileTree(const QString& root) {
    QStringList all;
    // AllEntries lists folders as entries too, so an empty folder a run created shows up.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(root).relativeFilePath(it.next());
    all.sort();
    return all;
}

QByteArray fileSha256(const QString& path) {
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
}

QByteArray decodedPcmSha256(const QString& path, const QStringList& allowedErrors) {
    // Only the audio streams are decoded, to raw s16le on stdout, so tags and embedded pictures do
    // not change the hash.
    const RunResult r = run(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                             path, QStringLiteral("-map"), QStringLiteral("0:a"),
                             QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    if (!allowedErrors.isEmpty()) {
        for (const QByteArray& line : r.err.split('\n')) {
            // Empty lines pass, which covers the empty piece after the final newline; with no
            // allowedErrors the lines are not checked at all.
            bool allowed = line.isEmpty();
            for (const QString& prefix : allowedErrors)
                allowed = allowed || line.startsWith(prefix.toUtf8());
            EXPECT_TRUE(allowed) << line.toStdString();
        }
    }
    return QCryptographicHash::hash(r.out, QCryptographicHash::Sha256).toHex();
}

QString python3(const QString& script, const QStringList& args) {
    // The script goes after -c and args follow it, so they arrive as sys.argv[1:].
    const RunResult r =
        run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
}

QByteArray fakeJpeg(int size) {
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    // The filler is i*7 plus i>>9, cut to a byte: i = 1 gives 7, and i = 512 gives 3585, stored as
    // 1, so the pattern does not repeat every 256 bytes.
    for (int i = 0; b.size() < size; ++i)
        b.append(char(i * 7 + (i >> 9)));
    return b;
}

QByteArray fakePng(int size) {
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; b.size() < size; ++i)
        b.append(char(i * 13 + (i >> 8)));
    return b;
}

bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    // Events run in slices of up to 10 ms between checks; the final call decides, so a condition
    // met right at the deadline still counts.
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

namespace {

// The same five variables useScratchFolders sets; ScratchHome saves and restores exactly these, so
// a variable added there must be added here.
const char* const kScratchVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                         "XDG_CACHE_HOME", "VASKELO_DATA_DIR"};

} // namespace

void useScratchFolders(const QString& folder) {
    const QString home = folder + QStringLiteral("home");
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    // Only the home folder is created; the XDG paths below it are set but not made.
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("VASKELO_DATA_DIR", folder.toUtf8());
}

ScratchHome::ScratchHome() {
    // Saved before useScratchFolders overwrites them; an unset variable is kept as a null
    // QByteArray so the destructor can unset it again.
    for (const char* name : kScratchVariables)
        saved_.append(
            {QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    // path() ends with a slash, which useScratchFolders requires and the Datas names rely on.
    const QString p = path();
    useScratchFolders(p);
    // A program folder has its genre list; without it the window would stop to say so.
    QDir().mkpath(p + QStringLiteral("Datas"));
    QFile::copy(buildDir() + QStringLiteral("/Datas/Genres.txt"),
                p + QStringLiteral("Datas/Genres.txt"));
    // The program's folder globals now point at the scratch folder, so settings go to its
    // vaskelo.ini.
    AppPath = p;
    iniPath = p;
    inifile = QStringLiteral("vaskelo.ini");
}

ScratchHome::~ScratchHome() {
    for (const auto& [name, value] : saved_) {
        // Each variable returns to its state from before the constructor.
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

} // namespace testsupport
