/*
 * Converts a title's decoded length into the waveform's column count and bytes per column, and
 * formats seconds as clock texts, using integer arithmetic with half-to-even rounding.
 */
#include "cutmodule/WaveGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t divideHalfEven(int64_t n, int64_t d) {
    const int64_t q = n / d, r = n % d;
    // Ties go to the even quotient: 7/2 gives 4 because q = 3 is odd, while 5/2 stays 2.
    if (2 * r > d || (2 * r == d && (q & 1)))
        return q + 1;
    return q;
}

} // namespace

WaveGeometry waveGeometry(int64_t lengthBytes, int viewWidth) {
    WaveGeometry g;
    const int64_t view = std::max(1, viewWidth);
    const int64_t wanted = lengthBytes > 0 ? divideHalfEven(lengthBytes, view * 8) : 0;
    // Example: length 10,000,000 at width 500 wants 10,000,000 / 4000 = 2500 columns, which is
    // clamped to 2000, giving 5000 bytes per column.
    g.columns = std::clamp(wanted, view, 4 * view);
    g.bytesPerColumn = lengthBytes > 0 ? lengthBytes / g.columns : 0;
    return g;
}

QString SecondsToTimeStr(double seconds) {
    const int64_t total = int64_t(std::nearbyint(seconds * 1000.0)); // default mode: half even
    const int64_t h = total / 3600000;
    int64_t rest = total % 3600000;
    const int64_t m = rest / 60000;
    rest %= 60000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(rest / 1000, 2, 10, QLatin1Char('0'))
        .arg(rest % 1000, 3, 10, QLatin1Char('0'));
}

QString durationText(double seconds) {
    QString s = SecondsToTimeStr(seconds);
    // SecondsToTimeStr always writes one comma, so this cuts off the milliseconds.
    s.truncate(s.indexOf(QLatin1Char(',')));
    if (s.startsWith(QLatin1String("00:")))
        s.remove(0, 3);
    return s;
}
