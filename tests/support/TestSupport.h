// Shared test helpers: a private program folder, running command-line tools, and
// generating audio fixtures with Debian's encoders at test time.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

namespace testsupport {

struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool started = false;
};

// Runs a program with an argument list (no shell) and collects its output.
RunResult run(const QString& program, const QStringList& args, int timeoutMs = 120000);

// A program and its arguments as the null-terminated array execvp takes, for tests that fork
// themselves; the bytes live as long as this object.
class ExecArgs {
public:
    ExecArgs(const QString& program, const QStringList& args);
    char* const* argv() const { return argv_.data(); }

private:
    std::vector<QByteArray> store_;
    std::vector<char*> argv_;
};

// True when the program is on the PATH (or an absolute path that exists).
bool haveProgram(const QString& program);

// The build folder (program folder) and the vaskelo-tool inside it.
QString buildDir();
QString toolPath();
QString sourceDir();

// Makes a sine tone file with ffmpeg; the extension picks the format unless codecArgs say.
// Returns false (and fails the test) when ffmpeg could not make it.
bool makeTone(const QString& path, double seconds, int frequency = 440, int rate = 44100,
              int channels = 2, const QStringList& codecArgs = {});

// The whole content of a file (empty when it cannot be read).
QByteArray readFile(const QString& path);
// Writes bytes as the whole content of a file; false when it cannot.
bool writeFile(const QString& path, const QByteArray& bytes);
// Puts the default style sheet into a program folder, where the main window loads it from.
bool installDefaultStyle(const QString& appDir);
// Every file and folder below root (hidden ones too), relative to it and sorted: compare two
// calls to see what a run created.
QStringList fileTree(const QString& root);
// SHA-256 of a file's bytes, in hex.
QByteArray fileSha256(const QString& path);
// SHA-256 (hex) of the audio as the ffmpeg command line decodes it to 16-bit PCM; fails the
// test when ffmpeg fails. Error lines starting with one of allowedErrors are tolerated.
QByteArray decodedPcmSha256(const QString& path, const QStringList& allowedErrors = {});
// Runs a Python snippet with Debian's interpreter (which sees python3-mutagen) and the given
// arguments; returns its trimmed standard output and fails the test on a non-zero exit.
QString python3(const QString& script, const QStringList& args);
// Bytes that start like a JPEG (or PNG) file and fill up to size with a pattern.
QByteArray fakeJpeg(int size);
QByteArray fakePng(int size);
// Runs the event loop until done() holds or ms milliseconds have passed; done()'s last answer.
bool runUntil(const std::function<bool()>& done, int ms);

// Points HOME (with its XDG folders) at folder + "home" and VASKELO_DATA_DIR at folder, both
// created, for this process and every program it starts. folder ends with "/".
void useScratchFolders(const QString& folder);

// A fresh folder used as the program folder, data folder and HOME of one test, so settings
// written by the code under test never touch the real ones. The folders the test program
// started with come back when it ends.
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    bool ok() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
    QList<QPair<QByteArray, QByteArray>> saved_; // variable, value before (null: not set)
};

} // namespace testsupport
