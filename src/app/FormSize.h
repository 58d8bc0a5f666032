// The window rectangle stored as "formsize" = "left,top,width,height".
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// The 910 x 680 rectangle centred on a screen of the given size.
QRect standardFormRect(const QSize& screen);
QString formSizeText(const QRect& r);
// Exactly four parts give a rectangle; a part that is no number keeps the default's value.
// Any other count gives false: the window keeps its designed bounds.
bool parseFormSize(const QString& text, const QRect& def, QRect* out);
