#include "sound/Spectrum.h"

#include <algorithm>
#include <cmath>

TSpectrum::TSpectrum(int width, int height, const SpectrumStyle& style) : style_(style) {
    resize(width, height);
}

void TSpectrum::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixels_.assign(size_t(width_) * size_t(height_), style_.BkgColor);
    background_.assign(pixels_.size(), style_.BkgColor);
}

void TSpectrum::SetBackGround(bool active, const uint32_t* picture, int width, int height) {
    style_.UseBkg = active;
    if (!picture)
        return;
    for (int y = 0; y < std::min(height, height_); ++y)
        std::copy_n(picture + size_t(y) * size_t(width), std::min(width, width_),
                    background_.begin() + ptrdiff_t(size_t(y) * size_t(width_)));
}

int TSpectrum::barValue(float magnitude, int specHeight) {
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
    if (style_.FitWidth) {
        // One pixel between columns, the rest shared out so the last one ends at the edge.
        *left = x + i * width_ / kColumns;
        *right = std::max(*left + 1, x + (i + 1) * width_ / kColumns - 1);
    } else {
        *left = x + (style_.ColWidth + 1) * i;
        *right = *left + style_.ColWidth;
    }
}

void TSpectrum::Draw(const float* fftData, int x, int y) {
    const SpectrumStyle& s = style_;
    if (s.FrmClear && s.UseBkg)
        std::copy(background_.begin(), background_.end(), pixels_.begin());
    else if (s.FrmClear)
        std::fill(pixels_.begin(), pixels_.end(), s.BkgColor);
    const int h = height_;
    for (int i = 0; i < kColumns; ++i) {
        const int bin = i * s.DrawRes + 5;
        const int v = bin >= 0 && bin < kFftValues ? barValue(fftData[bin], s.SpecHeight) : 0;
        peaks_[size_t(i)] =
            v >= peaks_[size_t(i)] ? v : std::max(0, peaks_[size_t(i)] - s.PeakFall);
        falloff_[size_t(i)] =
            v >= falloff_[size_t(i)] ? v : std::max(0, falloff_[size_t(i)] - s.LineFall);
        const int peak = peaks_[size_t(i)], bar = falloff_[size_t(i)];
        if (s.DrawType == 0) {
            // A line from the bottom edge up, end point excluded, as a pen draws it.
            fill(x + i, y + h - bar + 1, x + i + 1, y + h + 1, s.PenColor);
            if (s.ShowPeak)
                fill(x + i, y + h - peak, x + i + 1, y + h - peak + 1, s.PenColor);
        } else {
            int left, right;
            columnSpan(i, x, &left, &right);
            if (s.ShowPeak)
                fill(left, y + h - peak, right, y + h - peak + 1, s.PeakColor);
            fill(left, y + h - bar, right, y + h, s.PenColor);
        }
    }
}
