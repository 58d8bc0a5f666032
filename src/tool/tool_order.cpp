// vaskelo-tool order next|previous ROWS ROW [--option list|random|line|none] [--once]
// [--elapsed SECONDS]: the row the player's "next" or "previous" goes to, by the same rules.
// Rows count from 1, as the list's numbers do; "stop" when playback ends instead.
#include "playback/PlayRules.h"
#include "tool/Commands.h"

namespace {

int orderUsage() {
    toolError(QStringLiteral("usage: vaskelo-tool order next|previous ROWS ROW "
                             "[--option list|random|line|none] [--once] [--elapsed SECONDS]"));
    return 2;
}

bool parseCount(const QString& text, int min, int* value) {
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= min;
}

} // namespace

int runOrder(const QStringList& args) {
    if (args.size() < 3)
        return orderUsage();
    const QString direction = args[0];
    if (direction != QLatin1String("next") && direction != QLatin1String("previous"))
        return orderUsage();
    int rows = 0, row = 0, elapsed = 0;
    if (!parseCount(args[1], 0, &rows) || !parseCount(args[2], 1, &row))
        return orderUsage();
    PlaybackOptions options;
    for (int i = 3; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--once")) {
            options.playloop = false;
        } else if (a == QLatin1String("--elapsed") && hasValue) {
            if (!parseCount(args[++i], 0, &elapsed))
                return orderUsage();
        } else if (a == QLatin1String("--option") && hasValue) {
            const QString o = args[++i];
            if (o != QLatin1String("list") && o != QLatin1String("random") &&
                o != QLatin1String("line") && o != QLatin1String("none"))
                return orderUsage();
            options.nachListe = o == QLatin1String("list");
            options.zufall = o == QLatin1String("random");
            options.onlyThisLine = o == QLatin1String("line");
        } else {
            return orderUsage();
        }
    }
    if (row > rows) {
        toolError(QStringLiteral("row %1 is beyond the %2 rows of the list").arg(row).arg(rows));
        return 1;
    }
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
