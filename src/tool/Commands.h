// The subcommands of vaskelo-tool. Each returns the process exit status.
#pragma once

#include <QStringList>

int runTags(const QStringList& args);
int runDecode(const QStringList& args);
int runPlaylist(const QStringList& args);
int runConvert(const QStringList& args);
int runOrder(const QStringList& args);

// Writes one line to standard error.
void toolError(const QString& message);
// Writes text to standard output as UTF-8.
void toolPrint(const QString& text);
