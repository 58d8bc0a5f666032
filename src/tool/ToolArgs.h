// The command line of one vaskelo-tool command: its options and arguments, its help text,
// and the one-line errors for anything it does not know (exit status 2).
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct ToolOption {
    QString name;      // without the leading "--"
    QString valueName; // empty for a switch
    QString help;
    // Takes every following word up to the next option ("--set a=1 b=2").
    bool severalValues = false;
};

struct ToolCommand {
    QString name;      // as typed after vaskelo-tool: "tags write"
    QString arguments; // the arguments after the name, as the usage line shows them
    QString summary;   // one line
    QList<ToolOption> options;
    int minArguments = 0;
    int maxArguments = -1; // -1: no limit
};

class ToolArgs {
public:
    QStringList positional;

    bool isSet(const QString& option) const { return values_.contains(option); }
    // The last value given for the option; empty when it was not given.
    QString value(const QString& option) const;
    // Every value given for the option, in order.
    QStringList values(const QString& option) const { return values_.value(option); }

private:
    friend std::optional<int> parseToolArgs(const ToolCommand&, const QStringList&, ToolArgs*);
    QMap<QString, QStringList> values_;
};

// Parses args for the command. Returns the exit status when the command must not run:
// 0 after printing the help that --help asked for, 2 after one line naming what is wrong.
// "--" ends the options; what follows is taken as arguments even when it starts with "-".
std::optional<int> parseToolArgs(const ToolCommand& command, const QStringList& args,
                                 ToolArgs* out);

// The command's help text: usage line, summary and options.
QString commandHelp(const ToolCommand& command);
// The usage line alone: "vaskelo-tool tags read FILE".
QString usageLine(const ToolCommand& command);
// The usage line and below it the summary, indented, for overviews.
QString commandLine(const ToolCommand& command);

// Prints "vaskelo-tool NAME: PROBLEM (see vaskelo-tool NAME --help)" and returns 2.
int usageError(const QString& commandName, const QString& problem);

// A command with subcommands ("tags read", "tags write"): picks the subcommand by the first
// argument and runs it, or prints the group's help or a one-line error.
struct ToolSubcommand {
    const ToolCommand* command;
    int (*run)(const QStringList& args);
};
int runSubcommand(const QString& group, const QString& summary,
                  const QList<ToolSubcommand>& subcommands, const QStringList& args);
