/*
 * Turns the window rectangle into "left,top,width,height" text and back, taking the default's
 * value for each part that is no number, and centres the standard rectangle on the screen.
 */
#include "app/FormSize.h"

#include <QStringList>

QRect standardFormRect(const QSize& screen) {
    constexpr int w = 910, h = 680;
    // A 1920 x 1080 screen gives left 505 and top 200; a screen smaller than 910 x 680 gives
    // negative offsets.
    return QRect((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
}

QString formSizeText(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

bool parseFormSize(const QString& text, const QRect& def, QRect* out) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    const int defaults[4] = {def.left(), def.top(), def.width(), def.height()};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            v[i] = defaults[i];
    }
    *out = QRect(v[0], v[1], v[2], v[3]);
    return true;
}
