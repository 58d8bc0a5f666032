// vaskelo-tool-full: every command of the tool; vaskelo-tool (front_main.cpp) hands it all but
// the playlist list commands.
#include "base/Directories.h"
#include "base/IniFile.h"
#include "base/Texts.h"
#include "base/Version.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace {

// Lists the commands in the array's order, each as its usage line with its summary below, then the
// top-level options; returns 0.
int overview() {
    QString text = QStringLiteral("Usage: vaskelo-tool COMMAND [arguments] [options]\n"
                                  "The program's logic without a window.\n\nCommands:\n");
    // One command per line, so that a new command is one line of its own.
    // clang-format off
    const ToolCommand* const all[] = {
        &kTagsReadCommand,
        &kTagsWriteCommand,
        &kDecodeCommand,
        &kPlaylistReadCommand,
        &kPlaylistWriteCommand,
        &kPlaylistLoadCommand,
        &kPlaylistScanCommand,
        &kPlaylistPrintCommand,
        &kConvertCommand,
        &kNormalizeCommand,
        &kMergeCommand,
        &kCopyToCommand,
        &kOrderCommand,
        &kSettingsGetCommand,
        &kSettingsSetCommand,
        &kSettingsBackupCommand,
        &kSettingsRestoreCommand,
        &kRenderCommand,
        &kCutsListCommand,
        &kCutsAddCommand,
        &kCutsRemoveCommand,
        &kCutsClearCommand,
        &kCutsSortCommand,
        &kCutsExportCommand,
        &kWaveformCommand,
        &kPlayCommand,
        &kDevicesCommand,
        &kRecordCommand,
        &kAssociateCommand,
        &kSkinsListCommand,
        &kSkinsCheckCommand,
        &kSettingsWorkdirCommand,
        &kSettingsBatchCommand,
        &kCreditsCommand,
        &kUpdateCheckCommand,
        &kCdListCommand,
        &kCdRipCommand,
    };
    // clang-format on
    for (const ToolCommand* c : all)
        text += commandLine(*c);
    text += QStringLiteral(
        "\nOptions:\n"
        "  --version   prints the program's version\n"
        "  -h, --help  shows this help; vaskelo-tool COMMAND --help shows a command's options\n"
        "\nSettings are read from VASKELO_DATA_DIR when it is set, else from the program's "
        "folder;\nonly the settings commands set, workdir, batch, backup and restore change "
        "them.\n");
    toolPrint(text);
    return 0;
}

} // namespace

// The command words are read from the raw argv because the kind of application object must be
// chosen before one exists. "playlist print" needs at least three words.
int main(int argc, char** argv) {
    // Printing lays out text in fonts, which needs the GUI application; it never needs a
    // screen, so it runs on the offscreen platform. Every other command stays without one.
    const bool printing =
        argc > 2 && std::string_view(argv[1]) == "playlist" && std::string_view(argv[2]) == "print";
    // Both application types derive from QCoreApplication, so one pointer serves either and
    // arguments() works the same way.
    std::unique_ptr<QCoreApplication> app;
    if (printing) {
        // The platform variable must be set before QGuiApplication is constructed, since the
        // platform plugin is picked at that point.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // mid(1) drops the program's path; with no words left the status is 2.
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return usageError(QString(), QStringLiteral("needs a command"));
    // takeFirst removes the command word, so "tags read a.mp3" hands runTags just "read" and
    // "a.mp3".
    const QString cmd = args.takeFirst();
    // Help and version are answered before the command table and before prepareToolRun, so neither
    // reads settings. The bare words "help" and "version" work too.
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") ||
        cmd == QLatin1String("help"))
        return overview();
    if (cmd == QLatin1String("--version") || cmd == QLatin1String("version")) {
        toolPrint(programVersion() + QLatin1Char('\n'));
        return 0;
    }
    // clang-format off
    const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {QStringLiteral("tags"), runTags},
        {QStringLiteral("decode"), runDecode},
        {QStringLiteral("playlist"), runPlaylist},
        {QStringLiteral("convert"), runConvert},
        {QStringLiteral("order"), runOrder},
        {QStringLiteral("settings"), runSettings},
        {QStringLiteral("render"), runRender},
        {QStringLiteral("cuts"), runCuts},
        {QStringLiteral("waveform"), runWaveform},
        {QStringLiteral("play"), runPlay},
        {QStringLiteral("normalize"), runNormalize},
        {QStringLiteral("merge"), runMerge},
        {QStringLiteral("copy-to"), runCopyTo},
        {QStringLiteral("devices"), runDevices},
        {QStringLiteral("record"), runRecord},
        {QStringLiteral("associate"), runAssociate},
        {QStringLiteral("skins"), runSkins},
        {QStringLiteral("credits"), runCredits},
        {QStringLiteral("update-check"), runUpdateCheck},
        {QStringLiteral("cd"), runCd},
    };
    // clang-format on
    const auto it = commands.find(cmd);
    // The lookup is exact, so "Tags" is unknown. A word starting with "-" is reported as an
    // unknown option: "--verbose" gives unknown option "--verbose" with status 2.
    if (it == commands.end()) {
        const QString what = cmd.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option")
                                                              : QStringLiteral("unknown command");
        return usageError(QString(), QStringLiteral("%1 \"%2\"").arg(what, cmd));
    }
    // Settings, folders and language are prepared only once a known command will run, and before
    // its handler so that the handler finds them ready.
    prepareToolRun();
    // The handler's return value becomes the process exit status.
    return it->second(args);
}
