// vaskelo-tool associate: registers the program for its audio file types in the user's
// desktop, as the menu command "Dateien registrieren" does, for scripted installs.
#include "base/FileAssociations.h"
#include "base/Paths.h"
#include "base/Texts.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

// The two trailing zeros are the least and most positional arguments, as the other commands' usage
// strings show, so "associate" takes none and is driven only by --prefix and --exe.
const ToolCommand kAssociateCommand{
    QStringLiteral("associate"),
    QString(),
    QStringLiteral("Adds the program to the user's handlers of its fifteen audio file types; "
                   "default handlers stay as they are."),
    {{QStringLiteral("prefix"), QStringLiteral("P"),
      QStringLiteral("handler-name prefix (default: Vaskelo); names the desktop entry too")},
     {QStringLiteral("exe"), QStringLiteral("FILE"),
      QStringLiteral("the program the entry starts (default: vaskelo beside this tool)")}},
    0,
    0};

int runAssociate(const QStringList& args) {
    ToolArgs a;
    // parseToolArgs returns an exit status when the run should end here; nullopt means a was
    // filled and the command goes on.
    if (const auto exit = parseToolArgs(kAssociateCommand, args, &a))
        return *exit;
    const QString prefix = a.isSet(QStringLiteral("prefix")) ? a.value(QStringLiteral("prefix"))
                                                             : QString::fromLatin1(kProgIdPrefix);
    // The default is AppPath joined directly to "vaskelo", so AppPath has to end in a separator
    // for this to name the program beside the tool.
    const QString exe = a.isSet(QStringLiteral("exe")) ? a.value(QStringLiteral("exe"))
                                                       : AppPath + QStringLiteral("vaskelo");
    // An empty --exe would mean this tool itself, which cannot open files.
    if (exe.trimmed().isEmpty())
        return usageError(kAssociateCommand.name, QStringLiteral("--exe needs a file"));
    // Errors are printed before the status is checked, so a failed registration still says why.
    const AssociationResult r = RegisterFileAssociations(prefix, vaskeloFileAssocs(), exe);
    for (const QString& e : r.errors)
        toolError(QStringLiteral("associate: ") + e);
    // Any status other than Registered ends with 1 and prints no ProgIds or summary.
    if (r.status != AssociationResult::Registered)
        return 1;
    // Each registered ProgId gets its own line, then the summary with their count and the desktop
    // file; warnings go to error output afterwards and leave the exit status at 0.
    QString out;
    for (const QString& id : r.progIds)
        out += id + QLatin1Char('\n');
    out += tx(Tx::AssociationDone).arg(r.progIds.size()).arg(r.desktopFile) + QLatin1Char('\n');
    toolPrint(out);
    for (const QString& w : r.warnings)
        toolError(QStringLiteral("associate: warning: ") + w);
    return 0;
}
