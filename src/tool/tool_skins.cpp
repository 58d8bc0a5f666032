// vaskelo-tool skins: the styles the program offers, and whether each one parses and its
// texts read on their backgrounds.
#include "skins/Legibility.h"
#include "skins/SkinCatalog.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

// Lists the style sheets in a folder and checks each one for parse errors and for text contrast.
// Both subcommands resolve the folder through folderOf. The check loads each sheet, builds its
// legibility report and prints one tab-separated verdict line per sheet. Detail lines follow for
// the failing pairs, or for every pair with --verbose. The exit status combines all the verdicts,
// so one failing sheet makes it 1 while the rest are still checked.
const ToolCommand kSkinsListCommand{
    QStringLiteral("skins list"),
    QString(),
    QStringLiteral("Lists the styles in list order: position, name, and \"chosen\" beside the "
                   "stored choice."),
    {{QStringLiteral("folder"), QStringLiteral("DIR"),
      QStringLiteral("the style folder (default: the program's)")}},
    0,
    0};

const ToolCommand kSkinsCheckCommand{
    QStringLiteral("skins check"),
    QStringLiteral("[NAME...]"),
    QStringLiteral("Checks that each style (all when none is named) parses and that every text "
                   "colour has a contrast ratio of at least 4.5 to its background; exit 1 when "
                   "one does not."),
    {{QStringLiteral("folder"), QStringLiteral("DIR"),
      QStringLiteral("the style folder (default: the program's)")},
     {QStringLiteral("file"), QStringLiteral("PATH"), QStringLiteral("checks this sheet file too")},
     {QStringLiteral("verbose"), QString(), QStringLiteral("prints every colour pair")}},
    0,
    -1};

namespace {

QString folderOf(const ToolArgs& a) {
    // --folder overrides the program's style folder for listing and for the name lookup in check.
    return a.isSet(QStringLiteral("folder")) ? a.value(QStringLiteral("folder"))
                                             : skins::styleFolder();
}

int listMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kSkinsListCommand, args, &a))
        return *exit;
    const QStringList names = skins::skinNames(folderOf(a));
    const QString chosen = skins::storedSkin();
    QString out;
    // The position is the index in skinNames order, so a line reads like "0<TAB>Dark<TAB>chosen";
    // the marker is added only where the name equals the stored choice exactly.
    for (int i = 0; i < names.size(); ++i)
        out += QStringLiteral("%1\t%2%3\n")
                   .arg(i)
                   .arg(names[i], names[i] == chosen ? QStringLiteral("\tchosen") : QString());
    toolPrint(out);
    return 0;
}

QString describe(const skins::ContrastPair& p) {
    // The first arg fills %1 with the line; the four-string arg fills %2 to %5; the ratio fills %6
    // with two decimals, for example "ratio 3.87".
    return QStringLiteral("line %1, %2: %3 %4 on %5, ratio %6")
        .arg(p.line)
        .arg(p.selector, p.what, p.foreground.name(), p.background.name())
        .arg(p.ratio, 0, 'f', 2);
}

// Prints the sheet's verdict; true when it passes.
bool checkOne(const QString& label, const QString& path, bool verbose) {
    const skins::LoadedSheet sheet = skins::loadSheet(path);
    // A sheet that fails to load gets one FAIL line carrying the loader's error and no pair lines.
    if (!sheet.ok()) {
        toolPrint(QStringLiteral("FAIL\t%1\t%2\n").arg(label, sheet.error));
        return false;
    }
    const skins::LegibilityReport report = skins::checkLegibility(sheet.parsed);
    const auto failures = report.failures();
    const skins::ContrastPair weakest = report.weakest();
    // A sheet with no colour pairs fails as well, because nothing was measured.
    const bool ok = failures.isEmpty() && !report.pairs.isEmpty();
    QString text = QStringLiteral("%1\t%2\t%3 colour pairs, weakest %4")
                       .arg(ok ? QStringLiteral("ok") : QStringLiteral("FAIL"), label)
                       .arg(report.pairs.size())
                       .arg(weakest.ratio, 0, 'f', 2);
    // The weakest selector is shown only when at least one pair exists.
    if (!report.pairs.isEmpty())
        text += QStringLiteral(" (%1)").arg(weakest.selector);
    toolPrint(text + QLatin1Char('\n'));
    // Without --verbose, a passing sheet prints only its summary line.
    for (const skins::ContrastPair& p : verbose ? report.pairs : failures)
        toolPrint(QStringLiteral("  %1\n").arg(describe(p)));
    return ok;
}

int checkMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kSkinsCheckCommand, args, &a))
        return *exit;
    const QString folder = folderOf(a);
    QStringList names = a.positional;
    // Names given on the command line replace the folder listing; --file alone checks just that
    // file and not the folder.
    if (names.isEmpty() && !a.isSet(QStringLiteral("file")))
        names = skins::skinNames(folder);
    // An empty folder with nothing else to check is an error rather than an empty pass.
    if (names.isEmpty() && !a.isSet(QStringLiteral("file"))) {
        toolError(QStringLiteral("skins check: no style in %1").arg(folder));
        return 1;
    }
    const bool verbose = a.isSet(QStringLiteral("verbose"));
    bool allOk = true;
    for (const QString& name : names) {
        const QString path = skins::sheetPath(name, folder);
        // An empty path means the name is not a known style; it counts as a failure and the loop
        // goes on.
        if (path.isEmpty()) {
            toolPrint(QStringLiteral("FAIL\t%1\tnot a style name\n").arg(name));
            allOk = false;
            continue;
        }
        // checkOne comes before the && so every sheet is still checked after one has failed.
        allOk = checkOne(name, path, verbose) && allOk;
    }
    // --file may be repeated, and each path doubles as its own label.
    for (const QString& file : a.values(QStringLiteral("file")))
        allOk = checkOne(file, file, verbose) && allOk;
    return allOk ? 0 : 1;
}

} // namespace

int runSkins(const QStringList& args) {
    return runSubcommand(QStringLiteral("skins"),
                         QStringLiteral("Lists the styles and checks that they read well."),
                         {{&kSkinsListCommand, listMain}, {&kSkinsCheckCommand, checkMain}}, args);
}
