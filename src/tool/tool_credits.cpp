// vaskelo-tool credits: the credits window's list as text; and vaskelo-tool settings workdir
// FOLDER: the settings dialog's choice of a work directory, which creates the conversion,
// playlist and recording folders below it and stores the four folder keys.
#include "base/IniFile.h"
#include "base/Texts.h"
#include "settings/Credits.h"
#include "settings/WorkDirectory.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

const ToolCommand kCreditsCommand{
    QStringLiteral("credits"),
    QString(),
    QStringLiteral("Prints every library and tool the program uses, with its licence."),
    {{QStringLiteral("german"), QString(), QStringLiteral("in German")}},
    0,
    0};

const ToolCommand kSettingsWorkdirCommand{
    QStringLiteral("settings workdir"),
    QStringLiteral("FOLDER"),
    QStringLiteral("Makes FOLDER the work directory as the settings dialog does: creates the "
                   "conversion, playlist and recording folders below it and stores their keys."),
    {},
    1,
    1};

int runCredits(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCreditsCommand, args, &a))
        return *exit;
    const QList<settings::CreditEntry> entries = settings::builtInCredits();
    if (entries.isEmpty()) {
        toolError(QStringLiteral("credits: the list is missing from the program"));
        return 1;
    }
    toolPrint(settings::creditsText(entries, a.isSet(QStringLiteral("german")) ? 1 : 2));
    return 0;
}

int runSettingsWorkdir(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kSettingsWorkdirCommand, args, &a))
        return *exit;
    setSettingsReadOnly(false);
    QString error;
    if (!settings::applyWorkDirectory(a.positional.first(), &error)) {
        toolError(QStringLiteral("settings workdir: ") + error);
        return 1;
    }
    return 0;
}
