/*
 * Renders a 129-column bar spectrum into a pixel buffer, one Draw per frame. Each column takes one
 * transform bin, and its bar and peak jump up to a higher value or else sink by LineFall and
 * PeakFall. Draw repaints the whole surface unless the buffer still holds the previous frame at
 * the same origin and no columns overlap. In that case it restores and redraws only the rows each
 * moved column touched, and collects the touched rectangle in changed_. resize, SetBackGround and
 * setStyle clear fresh_, which makes the next Draw paint a full frame.
 */
#include "sound/Spectrum.h"

#include <algorithm>
#include <climits>
#include <cmath>

TSpectrum::TSpectrum(int width, int height, const SpectrumStyle& style) : style_(style) {
    resize(width, height);
}

void TSpectrum::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // The background is reset to BkgColor as well, so a picture must be set again after each
    // resize.
    pixels_.assign(size_t(width_) * size_t(height_), style_.BkgColor);
    background_.assign(pixels_.size(), style_.BkgColor);
    fresh_ = false;
}

void TSpectrum::SetBackGround(bool active, const uint32_t* picture, int width, int height) {
    style_.UseBkg = active;
    fresh_ = false;
    if (!picture)
        return;
    // Only the overlap of picture and surface is copied, row by row; width is the picture's row
    // stride, so source row y starts at y * width.
    for (int y = 0; y < std::min(height, height_); ++y)
        std::copy_n(picture + size_t(y) * size_t(width), std::min(width, width_),
                    background_.begin() + ptrdiff_t(size_t(y) * size_t(width_)));
}

int TSpectrum::barValue(float magnitude, int specHeight) {
    // Example: magnitude 0.05 gives 25; with SpecHeight 100, 0.3 gives 150 and is cut to 100.
    const double v = std::fabs(double(magnitude)) * 500.0;
    if (!(v < double(specHeight))) // also a NaN from a broken transform
        return std::max(0, specHeight);
    return int(v);
}

void TSpectrum::fill(int x1, int y1, int x2, int y2, uint32_t color) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width_);
    y2 = std::min(y2, height_);
    for (int y = y1; y < y2; ++y)
        std::fill_n(pixels_.begin() + ptrdiff_t(size_t(y) * size_t(width_) + size_t(x1)),
                    std::max(0, x2 - x1), color);
}

void TSpectrum::columnSpan(int i, int x, int* left, int* right) const {
    // Example with FitWidth and width 258: column 1 gets left 258/129 = 2 and right 516/129 - 1 =
    // 3, one pixel plus a one-pixel gap; the max keeps every column at least one pixel wide on
    // narrow surfaces.
    if (style_.FitWidth) {
        // One pixel between columns, the rest shared out so the last one ends at the edge.
        *left = x + i * width_ / kColumns;
        *right = std::max(*left + 1, x + (i + 1) * width_ / kColumns - 1);
    } else {
        *left = x + (style_.ColWidth + 1) * i;
        *right = *left + style_.ColWidth;
    }
}

bool TSpectrum::columnsApart() const {
    // Thin lines take one pixel column each, so they never overlap. Otherwise each span is
    // compared with the previous one, because an overlap would let one column's restore erase its
    // neighbour.
    if (style_.DrawType == 0)
        return true;
    int prevRight = INT_MIN;
    for (int i = 0; i < kColumns; ++i) {
        int left, right;
        columnSpan(i, 0, &left, &right);
        if (left < prevRight)
            return false;
        prevRight = right;
    }
    return true;
}

void TSpectrum::grow(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    // A span clipped to nothing leaves changed_ as it is.
    if (left >= right || top >= bottom)
        return;
    // An empty changed_ is replaced rather than merged, so the zero rectangle left by Draw's reset
    // does not stretch the union to (0, 0).
    if (changed_.empty()) {
        changed_ = {left, top, right, bottom};
        return;
    }
    changed_.left = std::min(changed_.left, left);
    changed_.top = std::min(changed_.top, top);
    changed_.right = std::max(changed_.right, right);
    changed_.bottom = std::max(changed_.bottom, bottom);
}

void TSpectrum::drawColumn(int i, int x, int y, int top, int bottom) {
    const SpectrumStyle& s = style_;
    const int h = height_;
    const int peak = peaks_[size_t(i)], bar = falloff_[size_t(i)];
    auto clipped = [&](int x1, int y1, int x2, int y2, uint32_t color) {
        // Limiting every fill to [top, bottom) keeps a partial repaint inside the strip that was
        // just restored.
        fill(x1, std::max(y1, top), x2, std::min(y2, bottom), color);
    };
    if (s.DrawType == 0) {
        // A line from the bottom edge up, end point excluded, as a pen draws it.
        clipped(x + i, y + h - bar + 1, x + i + 1, y + h + 1, s.PenColor);
        if (s.ShowPeak)
            clipped(x + i, y + h - peak, x + i + 1, y + h - peak + 1, s.PenColor);
    } else {
        int left, right;
        columnSpan(i, x, &left, &right);
        // The peak is drawn first, so where its row lies inside the bar, the bar colour covers it.
        if (s.ShowPeak)
            clipped(left, y + h - peak, right, y + h - peak + 1, s.PeakColor);
        clipped(left, y + h - bar, right, y + h, s.PenColor);
    }
}

void TSpectrum::Draw(const float* fftData, int x, int y) {
    const SpectrumStyle& s = style_;
    const int h = height_;
    changed_ = {};
    // Only what moved is repainted when the surface holds the last frame; a full frame
    // otherwise. Both give the same pixels.
    const bool partial = fresh_ && s.FrmClear && x == lastX_ && y == lastY_ && columnsApart();
    if (!partial) {
        // With FrmClear off nothing is cleared, and the new frame is painted over the old ones.
        if (s.FrmClear && s.UseBkg)
            std::copy(background_.begin(), background_.end(), pixels_.begin());
        else if (s.FrmClear)
            std::fill(pixels_.begin(), pixels_.end(), s.BkgColor);
        grow(0, 0, width_, height_);
    }
    for (int i = 0; i < kColumns; ++i) {
        // With DrawRes 1 the columns read bins 5..133; with DrawRes 16 the last column's bin 2053
        // lies outside kFftValues and counts as 0.
        const int bin = i * s.DrawRes + 5;
        const int v = bin >= 0 && bin < kFftValues ? barValue(fftData[bin], s.SpecHeight) : 0;
        const int oldPeak = peaks_[size_t(i)], oldBar = falloff_[size_t(i)];
        // Example: old peak 40, new value 10, PeakFall 1 gives 39; the result never drops below 0.
        peaks_[size_t(i)] = v >= oldPeak ? v : std::max(0, oldPeak - s.PeakFall);
        falloff_[size_t(i)] = v >= oldBar ? v : std::max(0, oldBar - s.LineFall);
        if (!partial) {
            drawColumn(i, x, y, INT_MIN, INT_MAX);
            continue;
        }
        const int peak = peaks_[size_t(i)], bar = falloff_[size_t(i)];
        // An unchanged column keeps the pixels of the last frame.
        if (peak == oldPeak && bar == oldBar)
            continue;
        // The rows that differ lie between the old and new tops of the bar and the peak (one
        // more below for the line style, whose bar starts a row lower).
        const int top = y + h - std::max({peak, oldPeak, bar, oldBar});
        // Example: bar falling from 30 to 27 under a peak at 40 restores the rows y+h-40 up to,
        // but not including, y+h-25.
        const int bottom = y + h - std::min({peak, oldPeak, bar, oldBar}) + 2;
        int left = x + i, right = x + i + 1;
        if (s.DrawType != 0)
            columnSpan(i, x, &left, &right);
        // The restore loop clips by hand, while drawColumn clips through fill.
        const int t = std::max(top, 0), b = std::min(bottom, height_);
        const int l = std::max(left, 0), r = std::min(right, width_);
        for (int row = t; row < b && l < r; ++row) {
            const size_t at = size_t(row) * size_t(width_) + size_t(l);
            if (s.UseBkg)
                std::copy_n(background_.begin() + ptrdiff_t(at), r - l,
                            pixels_.begin() + ptrdiff_t(at));
            else
                std::fill_n(pixels_.begin() + ptrdiff_t(at), r - l, s.BkgColor);
        }
        drawColumn(i, x, y, top, bottom);
        grow(left, top, right, bottom);
    }
    // A buffer that is never cleared never holds just the last frame, so it never allows a partial
    // repaint.
    fresh_ = s.FrmClear;
    lastX_ = x;
    lastY_ = y;
}

void TSpectrum::Redraw() {
    const SpectrumStyle& s = style_;
    if (s.FrmClear && s.UseBkg)
        std::copy(background_.begin(), background_.end(), pixels_.begin());
    else if (s.FrmClear)
        std::fill(pixels_.begin(), pixels_.end(), s.BkgColor);
    for (int i = 0; i < kColumns; ++i)
        drawColumn(i, lastX_, lastY_, INT_MIN, INT_MAX);
    // Redraw reports the whole surface as changed.
    changed_ = {};
    grow(0, 0, width_, height_);
    fresh_ = s.FrmClear;
}
