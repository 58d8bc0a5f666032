// vaskelo-tool settings get KEY | set KEY VALUE | workdir FOLDER | batch | backup | restore: the
// program's settings file read and written key by key through the same routines the program
// uses, the work-directory rule of the settings dialog, and the backup copies it takes at
// shut-down and puts back at start. These are the only commands of the tool that change the
// settings.
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QDir>

namespace {

const ToolOption kSectionOption{QStringLiteral("section"), QStringLiteral("NAME"),
                                QStringLiteral("the section of the key (default: settings)")};

} // namespace

const ToolCommand kSettingsGetCommand{
    QStringLiteral("settings get"),
    QStringLiteral("KEY"),
    QStringLiteral("Prints the key's value as the program reads it; status 1 when it is not set."),
    {kSectionOption},
    1,
    1};

const ToolCommand kSettingsSetCommand{
    QStringLiteral("settings set"),
    QStringLiteral("KEY VALUE"),
    QStringLiteral("Writes the key into the settings file, which is replaced whole or not at all."),
    {kSectionOption},
    2,
    2};

const ToolCommand kSettingsBackupCommand{
    QStringLiteral("settings backup"),
    QString(),
    QStringLiteral("Copies the settings file and the database to the backup folder, as the "
                   "program does when it ends."),
    {},
    0,
    0};

const ToolCommand kSettingsRestoreCommand{
    QStringLiteral("settings restore"),
    QString(),
    QStringLiteral("Copies the backup of the settings file and the database back, as the "
                   "program does when it starts."),
    {},
    0,
    0};

namespace {

QString sectionOf(const ToolArgs& a) {
    return a.isSet(QStringLiteral("section")) ? a.value(QStringLiteral("section"))
                                              : QStringLiteral("settings");
}

int getCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kSettingsGetCommand, args, &a))
        return *exit;
    const QString key = a.positional.first();
    const auto value = readIniValue(iniPath, sectionOf(a), key);
    if (!value) {
        toolError(QStringLiteral("settings get: [%1] %2 is not set in %3")
                      .arg(sectionOf(a), key, iniPath + inifile));
        return 1;
    }
    toolPrint(*value + QLatin1Char('\n'));
    return 0;
}

int setCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kSettingsSetCommand, args, &a))
        return *exit;
    setSettingsReadOnly(false);
    QString error;
    // A first run of an installed program has no settings folder yet; the program makes it
    // at start, and so does the one command that writes settings.
    QDir().mkpath(iniPath);
    if (!writeIniValue(iniPath, sectionOf(a), a.positional.at(0), a.positional.at(1), &error)) {
        toolError(QStringLiteral("settings set: ") + error);
        return 1;
    }
    return 0;
}

int copyCommand(const ToolCommand& command, const QStringList& args, BackupDirection direction) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(command, args, &a))
        return *exit;
    QStringList errors;
    if (!copySettingsBackup(direction, &errors)) {
        for (const QString& e : errors)
            toolError(command.name + QStringLiteral(": ") + e);
        return 1;
    }
    return 0;
}

int backupCommand(const QStringList& args) {
    return copyCommand(kSettingsBackupCommand, args, BackupDirection::ToBackup);
}

int restoreCommand(const QStringList& args) {
    return copyCommand(kSettingsRestoreCommand, args, BackupDirection::FromBackup);
}

} // namespace

int runSettings(const QStringList& args) {
    return runSubcommand(QStringLiteral("settings"),
                         QStringLiteral("Reads and writes the program's settings file and its "
                                        "backup copies."),
                         {{&kSettingsGetCommand, getCommand},
                          {&kSettingsSetCommand, setCommand},
                          {&kSettingsWorkdirCommand, runSettingsWorkdir},
                          {&kSettingsBatchCommand, runSettingsBatch},
                          {&kSettingsBackupCommand, backupCommand},
                          {&kSettingsRestoreCommand, restoreCommand}},
                         args);
}
