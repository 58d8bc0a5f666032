// vaskelo-tool order next|previous ROWS ROW: the row the player's "next" or "previous" goes
// to, by the same rules. Rows count from 1, as the list's numbers do; "stop" when playback
// ends instead.
#include "playback/PlayRules.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

// Answers the order command by running the player's own nextTrack or previousTrack on a list size
// and a row numbered from 1. The positional arguments and options are checked in turn, and each
// failure ends with usageError. The options fill a PlaybackOptions, then the row is turned into a
// 0-based index for the rules and the answer is turned back to 1-based, with a negative answer
// printed as stop.
const ToolCommand kOrderCommand{
    QStringLiteral("order"),
    QStringLiteral("next|previous ROWS ROW"),
    QStringLiteral("Prints the row (from 1) that next or previous goes to from ROW of a list of "
                   "ROWS rows, or \"stop\"."),
    {{QStringLiteral("option"), QStringLiteral("list|random|line|none"),
      QStringLiteral("the playback option (default list)")},
     {QStringLiteral("once"), QString(), QStringLiteral("without repeat")},
     {QStringLiteral("elapsed"), QStringLiteral("SECONDS"),
      QStringLiteral("how long the title has played (default 0)")}},
    3,
    3};

namespace {

// Accepts only whole numbers of at least min; toInt fails on text like "3.5" or "x" and leaves ok
// false. *value is written even when the check fails, but every caller returns at once in that
// case.
bool parseCount(const QString& text, int min, int* value) {
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= min;
}

} // namespace

int runOrder(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kOrderCommand, args, &a))
        return *exit;
    const QString direction = a.positional[0];
    if (direction != QLatin1String("next") && direction != QLatin1String("previous"))
        return usageError(kOrderCommand.name,
                          QStringLiteral("\"%1\" is neither next nor previous").arg(direction));
    int rows = 0, row = 0, elapsed = 0;
    // ROWS may be 0 while ROW must be at least 1, so an empty list always reaches the row > rows
    // check below and ends with status 1, not as a usage error.
    if (!parseCount(a.positional[1], 0, &rows))
        return usageError(kOrderCommand.name,
                          QStringLiteral("ROWS \"%1\" is no count").arg(a.positional[1]));
    if (!parseCount(a.positional[2], 1, &row))
        return usageError(kOrderCommand.name,
                          QStringLiteral("ROW \"%1\" is no row number").arg(a.positional[2]));
    if (a.isSet(QStringLiteral("elapsed")) &&
        !parseCount(a.value(QStringLiteral("elapsed")), 0, &elapsed))
        return usageError(kOrderCommand.name,
                          QStringLiteral("--elapsed \"%1\" is no number of seconds")
                              .arg(a.value(QStringLiteral("elapsed"))));
    PlaybackOptions options;
    // Repeat is on unless --once is given; without --option all three flags keep the defaults of
    // PlaybackOptions.
    options.playloop = !a.isSet(QStringLiteral("once"));
    if (a.isSet(QStringLiteral("option"))) {
        const QString o = a.value(QStringLiteral("option"));
        if (o != QLatin1String("list") && o != QLatin1String("random") &&
            o != QLatin1String("line") && o != QLatin1String("none"))
            return usageError(kOrderCommand.name,
                              QStringLiteral("unknown option value \"%1\"; one of list, random, "
                                             "line, none")
                                  .arg(o));
        // Each flag is set from the value, so "none" sets all three false and each other value
        // sets exactly one.
        options.nachListe = o == QLatin1String("list");
        options.zufall = o == QLatin1String("random");
        options.onlyThisLine = o == QLatin1String("line");
    }
    if (row > rows) {
        toolError(
            QStringLiteral("order: row %1 is beyond the %2 rows of the list").arg(row).arg(rows));
        return 1;
    }
    // Rows go in 0-based and come back plus one: for ROW 3 the rules get 2, a result of 3 prints
    // 4, and any negative result prints stop.
    int target = -1;
    if (direction == QLatin1String("next")) {
        const AdvanceDecision d = nextTrack(rows, row - 1, options, f_fn_zufall);
        target = d.play ? d.row : -1;
    } else {
        target = previousTrack(rows, row - 1, elapsed);
    }
    toolPrint(target < 0 ? QStringLiteral("stop\n")
                         : QString::number(target + 1) + QLatin1Char('\n'));
    return 0;
}
