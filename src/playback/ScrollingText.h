// The running title line: centred when it fits, else scrolling left and re-entering from
// the right. Widths are in pixels; the window measures them with its font.
#pragma once

#include <QString>

class ScrollingText {
public:
    int stepWidth = 1;

    // Stores the text; it scrolls when wider than the area less a small margin.
    void setText(const QString& text, int textWidth, int areaWidth);
    const QString& text() const { return text_; }
    bool scrolls() const { return scroll_; }
    // One step of the housekeeping timer; true when the text moved and needs painting.
    bool step(int textWidth, int boxWidth);
    // Left edge of the text in a box of this width.
    int x(int textWidth, int boxWidth) const;

private:
    QString text_;
    bool scroll_ = false;
    int offset_ = -1;
};
