/*
 * Computes a dialog's top-left corner: a fixed point, or centred over the owner or the monitor and
 * then kept inside the monitor.
 */
#include "settings/FolderPlacement.h"

#include <algorithm>

namespace settings {

namespace {

// The centre as the original placement computes it: left + width / 2, truncated.
QPoint centreOf(const QRect& r) {
    // Example: left 10 and width 101 give 10 + 50 = 60.
    return {r.left() + r.width() / 2, r.top() + r.height() / 2};
}

int keepInside(int pos, int size, int start, int length) {
    // A dialog larger than the monitor is pinned to the monitor's start edge.
    if (size > length)
        return start;
    // Example: start 0, length 1000, size 300: pos -50 becomes 0 and pos 800 becomes 700.
    return std::clamp(pos, start, start + length - size);
}

} // namespace

QPoint dialogTopLeft(TDialogPositionMode mode, const QRect& owner, const QRect& monitor,
                     const QSize& dialog, const QPoint& fixed) {
    if (mode == TDialogPositionMode::dpmFixed)
        return fixed;
    // An empty owner falls back to the monitor's centre even in form-centre mode.
    const QPoint c = mode == TDialogPositionMode::dpmFormCenter && !owner.isEmpty()
                         ? centreOf(owner)
                         : centreOf(monitor);
    QPoint p(c.x() - dialog.width() / 2, c.y() - dialog.height() / 2);
    if (!monitor.isEmpty()) {
        p.setX(keepInside(p.x(), dialog.width(), monitor.left(), monitor.width()));
        p.setY(keepInside(p.y(), dialog.height(), monitor.top(), monitor.height()));
    }
    return p;
}

} // namespace settings
