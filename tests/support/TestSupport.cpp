#include "support/TestSupport.h"

#include "app/globals.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport {

RunResult run(const QString& program, const QStringList& args, int timeoutMs) {
    RunResult r;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    r.started = p.waitForStarted(30000);
    if (!r.started)
        return r;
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
    args += codecArgs;
    args << path;
    const RunResult r = run(QStringLiteral("ffmpeg"), args);
    return r.exitCode == 0 && QFileInfo::exists(path);
}

ScratchHome::ScratchHome() : oldHome_(qgetenv("HOME")) {
    const QString p = path();
    QDir().mkpath(p + QStringLiteral("home"));
    qputenv("HOME", (p + QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (p + QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (p + QStringLiteral("home/.local/share")).toUtf8());
    AppPath = p;
    iniPath = p;
    inifile = QStringLiteral("vaskelo.ini");
}

} // namespace testsupport
