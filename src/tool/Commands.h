// The subcommands of vaskelo-tool. Each returns the process exit status: 0 done, 1 the work
// failed, 2 the command line was wrong.
#pragma once

#include <QStringList>
#include <optional>

struct ToolCommand;
struct ToolSubcommand;
class ToolArgs;

int runTags(const QStringList& args);
int runDecode(const QStringList& args);
int runPlaylist(const QStringList& args);
int runConvert(const QStringList& args);
int runOrder(const QStringList& args);
int runSettings(const QStringList& args);
int runRender(const QStringList& args);
int runCuts(const QStringList& args);
int runWaveform(const QStringList& args);
int runPlay(const QStringList& args);
int runNormalize(const QStringList& args);
int runMerge(const QStringList& args);
int runCopyTo(const QStringList& args);
int runDevices(const QStringList& args);
int runRecord(const QStringList& args);
int runAssociate(const QStringList& args);
int runSkins(const QStringList& args);
int runCredits(const QStringList& args);
int runSettingsWorkdir(const QStringList& args);
int runUpdateCheck(const QStringList& args);
// Audio CD.
int runCd(const QStringList& args);
extern const ToolCommand kCdListCommand;
extern const ToolCommand kCdRipCommand;
// The settings dialog's batch options (tool_settings_batch.cpp).
int runSettingsBatch(const QStringList& args);

// Each command's line, for its own help and the tool's overview.
extern const ToolCommand kTagsReadCommand;
extern const ToolCommand kTagsWriteCommand;
extern const ToolCommand kDecodeCommand;
extern const ToolCommand kPlaylistReadCommand;
extern const ToolCommand kPlaylistWriteCommand;
extern const ToolCommand kPlaylistLoadCommand;
extern const ToolCommand kPlaylistScanCommand;
extern const ToolCommand kConvertCommand;
extern const ToolCommand kOrderCommand;
extern const ToolCommand kSettingsGetCommand;
extern const ToolCommand kSettingsSetCommand;
extern const ToolCommand kSettingsBackupCommand;
extern const ToolCommand kSettingsRestoreCommand;
extern const ToolCommand kRenderCommand;
extern const ToolCommand kCutsListCommand;
extern const ToolCommand kCutsAddCommand;
extern const ToolCommand kCutsRemoveCommand;
extern const ToolCommand kCutsClearCommand;
extern const ToolCommand kCutsSortCommand;
extern const ToolCommand kCutsExportCommand;
int runCutExport(const QStringList& args);
extern const ToolCommand kWaveformCommand;
extern const ToolCommand kPlayCommand;
extern const ToolCommand kNormalizeCommand;
extern const ToolCommand kMergeCommand;
extern const ToolCommand kCopyToCommand;

// The --jobs option of the batch commands: sets jobs (the settings' number when not given);
// an exit status when the value is wrong.
std::optional<int> toolJobs(const ToolArgs& a, const QString& command, int* jobs);
extern const ToolCommand kDevicesCommand;
extern const ToolCommand kRecordCommand;
extern const ToolCommand kAssociateCommand;
extern const ToolCommand kSkinsListCommand;
extern const ToolCommand kSkinsCheckCommand;
extern const ToolCommand kCreditsCommand;
extern const ToolCommand kSettingsWorkdirCommand;
extern const ToolCommand kUpdateCheckCommand;
extern const ToolCommand kSettingsBatchCommand;

// The playlist subcommands that need no audio, tag or window library (read, write, load,
// scan): vaskelo-tool-lists runs them.
const QList<ToolSubcommand>& playlistListCommands();
// The playlist group's line in its help.
extern const QString kPlaylistGroupSummary;
// Printing the playlist (tool_print.cpp): a subcommand of "playlist".
int playlistPrintCommand(const QStringList& args);
extern const ToolCommand kPlaylistPrintCommand;

// The settings, folders and language every command runs with (ToolCommon.cpp).
void prepareToolRun();
// Writes one line to standard error.
void toolError(const QString& message);
// Writes text to standard output as UTF-8.
void toolPrint(const QString& text);
