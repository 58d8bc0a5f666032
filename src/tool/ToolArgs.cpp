/*
 * Parses a command's words against its ToolCommand description and builds the help and error texts
 * the commands print. parseToolArgs looks for a help request first. It then walks the words once,
 * sending option values into a map keyed by option name and other words into the positional list,
 * and checks the argument count last. Each failure prints one line through usageError and yields
 * status 2, while printed help yields 0. runSubcommand sits above this and picks a group's command
 * by the next word.
 */
#include "tool/ToolArgs.h"

#include "tool/Commands.h"

namespace {

const QString kProgram = QStringLiteral("vaskelo-tool");

bool isHelp(const QString& arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// A word that looks like an option; a lone "-" is an argument.
bool looksLikeOption(const QString& arg) {
    // Requiring more than one character leaves a lone "-" as an argument; any other word starting
    // with "-" counts, "-20" included.
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

// A negative number after an option that takes a value is that value ("--tempo -20").
bool isNegativeNumber(const QString& arg) {
    bool ok = false;
    arg.toDouble(&ok);
    return ok && arg.startsWith(QLatin1Char('-'));
}

const ToolOption* findOption(const ToolCommand& command, const QString& name) {
    for (const ToolOption& o : command.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

QString optionLabel(const ToolOption& o) {
    QString label = QStringLiteral("--") + o.name;
    // A switch shows just its name. A value option named "jobs" with value name "N" shows "--jobs
    // N", with "..." added when it takes several values.
    if (!o.valueName.isEmpty())
        label += QLatin1Char(' ') + o.valueName + (o.severalValues ? QStringLiteral("...") : "");
    return label;
}

// Two columns, the second starting where the widest first one ends.
QString table(const QList<QPair<QString, QString>>& rows) {
    // With labels of 4 and 10 characters the width is 10. Each label is padded to 12, so every
    // second column starts 14 characters in.
    qsizetype width = 0;
    for (const auto& r : rows)
        width = qMax(width, r.first.size());
    QString text;
    for (const auto& r : rows)
        text += QStringLiteral("  ") + r.first.leftJustified(width + 2) + r.second + '\n';
    return text;
}

QString argumentCountProblem(const ToolCommand& command) {
    if (command.arguments.isEmpty())
        return QStringLiteral("takes no arguments");
    return QStringLiteral("expects ") + command.arguments;
}

} // namespace

QString ToolArgs::value(const QString& option) const {
    // A switch is stored with an empty list, so value() is empty while isSet() is true. Of
    // repeated options the last wins.
    const QStringList v = values_.value(option);
    return v.isEmpty() ? QString() : v.last();
}

QString usageLine(const ToolCommand& command) {
    QString line = kProgram + QLatin1Char(' ') + command.name;
    if (!command.arguments.isEmpty())
        line += QLatin1Char(' ') + command.arguments;
    if (!command.options.isEmpty())
        line += QStringLiteral(" [options]");
    return line;
}

QString commandLine(const ToolCommand& command) {
    return QStringLiteral("  ") + usageLine(command) + QStringLiteral("\n      ") +
           command.summary + QLatin1Char('\n');
}

QString commandHelp(const ToolCommand& command) {
    QString text = QStringLiteral("Usage: ") + usageLine(command) + QStringLiteral("\n") +
                   command.summary + QStringLiteral("\n\nOptions:\n");
    QList<QPair<QString, QString>> rows;
    for (const ToolOption& o : command.options)
        rows.append({optionLabel(o), o.help});
    rows.append({QStringLiteral("-h, --help"), QStringLiteral("shows this help")});
    return text + table(rows);
}

int usageError(const QString& commandName, const QString& problem) {
    const QString name = commandName.isEmpty() ? kProgram : kProgram + ' ' + commandName;
    toolError(name + QStringLiteral(": ") + problem + QStringLiteral(" (see ") + name +
              QStringLiteral(" --help)"));
    return 2;
}

std::optional<int> parseToolArgs(const ToolCommand& command, const QStringList& args,
                                 ToolArgs* out) {
    *out = ToolArgs();
    bool optionsEnded = false;
    // Help is searched before anything is parsed, so "--bogus --help" prints help with status 0.
    // Words after "--" are not searched.
    for (const QString& a : args) {
        if (a == QLatin1String("--"))
            break;
        if (isHelp(a)) {
            toolPrint(commandHelp(command));
            return 0;
        }
    }
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // After "--" every word is an argument; before it, so is every word that does not look
        // like an option.
        if (optionsEnded || !looksLikeOption(a)) {
            out->positional.append(a);
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "--name value" are the same.
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // For "--from=3", eq is 6 and the name is "from"; without "=" the name is the rest of the
        // word.
        const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
        const ToolOption* option =
            a.startsWith(QLatin1String("--")) ? findOption(command, name) : nullptr;
        // Single-dash words other than -h reach here with no option and are reported as unknown,
        // shown up to any "=".
        if (!option)
            return usageError(command.name,
                              QStringLiteral("unknown option \"%1\"").arg(eq < 0 ? a : a.left(eq)));
        // Creating the map entry before the switch check is what marks a switch as set.
        QStringList& values = out->values_[option->name];
        if (option->valueName.isEmpty()) {
            if (eq >= 0)
                return usageError(command.name,
                                  QStringLiteral("--%1 takes no value").arg(option->name));
            continue;
        }
        // The value comes after "=" or is the next word, unless that word looks like an option and
        // is not a negative number. So "--tempo -20" takes "-20", while "--tempo --x" is an error.
        if (eq >= 0) {
            values.append(a.mid(eq + 1));
        } else if (i + 1 < args.size() &&
                   (!looksLikeOption(args.at(i + 1)) || isNegativeNumber(args.at(i + 1)))) {
            values.append(args.at(++i));
        } else {
            return usageError(command.name,
                              QStringLiteral("--%1 needs %2").arg(option->name, option->valueName));
        }
        // A several-value option keeps taking words up to the next word that looks like an option,
        // so a negative number ends the list here.
        while (option->severalValues && i + 1 < args.size() && !looksLikeOption(args.at(i + 1)))
            values.append(args.at(++i));
    }
    const qsizetype n = out->positional.size();
    // The count is checked after all words are read; a maxArguments of -1 leaves no upper bound.
    if (n < command.minArguments || (command.maxArguments >= 0 && n > command.maxArguments))
        return usageError(command.name, argumentCountProblem(command));
    return std::nullopt;
}

int runSubcommand(const QString& group, const QString& summary,
                  const QList<ToolSubcommand>& subcommands, const QStringList& args) {
    if (!args.isEmpty() && !isHelp(args.first())) {
        // A subcommand is found by its full name: group "tags" and word "read" match "tags read",
        // which then gets the remaining words.
        for (const ToolSubcommand& s : subcommands)
            if (s.command->name == group + QLatin1Char(' ') + args.first())
                return s.run(args.mid(1));
    }
    if (!args.isEmpty() && isHelp(args.first())) {
        QString text = QStringLiteral("Usage: ") + kProgram + ' ' + group +
                       QStringLiteral(" SUBCOMMAND [arguments] [options]\n") + summary +
                       QStringLiteral("\n\nSubcommands:\n");
        for (const ToolSubcommand& s : subcommands)
            text += commandLine(*s.command);
        toolPrint(text + QStringLiteral("\n") + kProgram + ' ' + group +
                  QStringLiteral(" SUBCOMMAND --help shows a subcommand's options.\n"));
        return 0;
    }
    QStringList names;
    // Each name drops the group and its space, so "tags read" is listed as "read", and the names
    // are joined with " or ".
    for (const ToolSubcommand& s : subcommands)
        names.append(s.command->name.mid(group.size() + 1));
    const QString known = names.join(QStringLiteral(" or "));
    // No word at all and an unknown word both give status 2, each message naming the known
    // subcommands.
    if (args.isEmpty())
        return usageError(group, QStringLiteral("needs a subcommand: ") + known);
    return usageError(group,
                      QStringLiteral("unknown subcommand \"%1\"; use %2").arg(args.first(), known));
}
