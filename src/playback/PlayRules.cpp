/*
 * Window-free rules: nextTrack and previousTrack choose rows from a row count, the current row and
 * the options, while SecToTime, bitrateText and typeText build status texts. The random function
 * is passed into nextTrack, and f_fn_zufall is the one PlayControl passes.
 */
#include "playback/PlayRules.h"

#include <QRandomGenerator>

AdvanceDecision nextTrack(int count, int current, const PlaybackOptions& o,
                          const std::function<int(int)>& random) {
    if (count <= 0)
        return {};
    // A current row past the end also counts as last; a negative one does not.
    const bool last = current >= count - 1;
    if (last) {
        if (!o.playloop)
            return {};
        // With looping and list order, the last row wraps; for example, count 5 and current 4 give
        // row 0.
        if (o.nachListe)
            return {true, 0};
        if (o.zufall)
            return {true, random(count)};
        return {true, current};
    }
    // Not the last row and all three options off: stop.
    if (!o.playloop && !o.nachListe && !o.zufall)
        return {};
    // List order wins over random when both are set.
    if (o.nachListe)
        return {true, current + 1};
    if (o.zufall)
        return {true, random(count)};
    return {true, current}; // the row repeats
}

int previousTrack(int count, int current, int elapsedSeconds) {
    if (count <= 0 || current < 0 || current >= count)
        return -1;
    // For example, current 4 with 5 s elapsed restarts row 4, and with 1 s goes to row 3; row 0
    // stays 0.
    if (elapsedSeconds >= kRestartAfterSeconds || current == 0)
        return current;
    return current - 1;
}

int f_fn_zufall(int cnt) {
    if (cnt <= 0)
        return 0;
    // bounded(cnt) excludes cnt, so the result lies in 0 to cnt - 1.
    return int(QRandomGenerator::global()->bounded(cnt));
}

QString SecToTime(int s, int songLength) {
    if (s < 0)
        return QStringLiteral("00:00:00");
    // For example, 3725 s gives h 1, m 2, sec 5: "1:02:05" for a long title, and "02:05" when the
    // length is under an hour, dropping the hour.
    const int h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    if (songLength < 3600)
        return QStringLiteral("%1:%2")
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(sec, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(sec, 2, 10, QLatin1Char('0'));
}

QString bitrateText(const QString& ext, int kbps, bool vbr) {
    if (ext == QLatin1String(".wma"))
        return QString::number(kbps) + QStringLiteral(" kbits/s");
    if (ext == QLatin1String(".mp3") && vbr)
        return QString::number(kbps) + QStringLiteral(" kbit/s (vbr)");
    return QString::number(kbps) + QStringLiteral(" kbit/s");
}

QString typeText(const QString& ext) {
    QString t = ext.toUpper();
    if (t.startsWith(QLatin1Char('.')))
        t.remove(0, 1);
    return QStringLiteral("  ") + t;
}
