// What every command of both tool programs shares: its settings, folders and language, and
// its output.
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Texts.h"
#include "tool/Commands.h"

#include <QCoreApplication>
#include <cstdio>

void prepareToolRun() {
    // The tool reads the program's settings and folders but changes them only when a settings
    // command is asked to.
    setSettingsReadOnly(true);
    readDirectories(QCoreApplication::applicationDirPath());
    Language = 2;
}

void toolError(const QString& message) {
    std::fputs(message.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void toolPrint(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}
