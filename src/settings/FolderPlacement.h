// Where the folder picker appears: centred on the monitor of its owner, centred over the
// owner, or with its top-left corner at a given point.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace settings {

enum class TDialogPositionMode { dpmMonitorCenter, dpmFormCenter, dpmFixed };

// The dialog's top-left corner. owner is the owner window's frame (empty without an owner),
// monitor the available area of the monitor nearest to it (or the primary one), dialog the
// dialog's size. Halves are rounded toward zero; a centred dialog is kept inside the monitor
// when it fits, so its title bar can always be grabbed.
QPoint dialogTopLeft(TDialogPositionMode mode, const QRect& owner, const QRect& monitor,
                     const QSize& dialog, const QPoint& fixed);

} // namespace settings
