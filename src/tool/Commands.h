// The subcommands of vaskelo-tool. Each returns the process exit status: 0 done, 1 the work
// failed, 2 the command line was wrong.
#pragma once

#include <QStringList>

struct ToolCommand;

int runTags(const QStringList& args);
int runDecode(const QStringList& args);
int runPlaylist(const QStringList& args);
int runConvert(const QStringList& args);
int runOrder(const QStringList& args);
int runRender(const QStringList& args);
int runDevices(const QStringList& args);
int runRecord(const QStringList& args);

// Each command's line, for its own help and the tool's overview.
extern const ToolCommand kTagsReadCommand;
extern const ToolCommand kTagsWriteCommand;
extern const ToolCommand kDecodeCommand;
extern const ToolCommand kPlaylistReadCommand;
extern const ToolCommand kPlaylistWriteCommand;
extern const ToolCommand kConvertCommand;
extern const ToolCommand kOrderCommand;
extern const ToolCommand kRenderCommand;
extern const ToolCommand kDevicesCommand;
extern const ToolCommand kRecordCommand;

// Writes one line to standard error.
void toolError(const QString& message);
// Writes text to standard output as UTF-8.
void toolPrint(const QString& text);
