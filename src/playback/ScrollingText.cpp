/*
 * setText decides from the widths whether the text scrolls and resets the offset. Each timer step
 * moves it one stepWidth left, and x turns the offset into the text's left edge.
 */
#include "playback/ScrollingText.h"

void ScrollingText::setText(const QString& text, int textWidth, int areaWidth) {
    text_ = text;
    scroll_ = textWidth > areaWidth - 10;
    offset_ = -1;
}

bool ScrollingText::step(int textWidth, int boxWidth) {
    const bool wasScrolling = scroll_;
    const int oldOffset = offset_;
    scroll_ = textWidth > boxWidth - 1;
    if (!scroll_) {
        offset_ = 0;
        return wasScrolling || oldOffset != offset_;
    }
    ++offset_;
    // Gone off the left edge: come back in from the right.
    if (textWidth - offset_ * stepWidth < 0)
        offset_ = -(boxWidth / stepWidth);
    return true;
}

int ScrollingText::x(int textWidth, int boxWidth) const {
    if (scroll_)
        return -offset_ * stepWidth;
    return (boxWidth - textWidth) / 2;
}
