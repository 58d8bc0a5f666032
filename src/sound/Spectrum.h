// The bar spectrum of the main window, drawn frame by frame into an off-screen pixel buffer
// (0xAARRGGBB, rows top to bottom) that the window shows in one go. 129 columns from the
// magnitudes of a 4096-point transform, skipping the five lowest bins; bars jump up at once
// and sink LineFall pixels per frame, peak markers PeakFall.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SpectrumStyle {
    uint32_t BkgColor = 0xff000000;
    int SpecHeight = 100; // highest bar value
    uint32_t PenColor = 0xffffffff;
    uint32_t PeakColor = 0xffffff00;
    int DrawType = 0; // 0 thin lines, 1 columns
    int DrawRes = 1;  // step between the bins used
    bool FrmClear = true;
    bool UseBkg = false;
    int PeakFall = 1;
    int LineFall = 3;
    int ColWidth = 5;
    bool ShowPeak = true;
    // Columns spread over the whole width instead of ColWidth + 1 pixels apart.
    bool FitWidth = false;
};

class TSpectrum {
public:
    static constexpr int kColumns = 129;
    static constexpr int kFftValues = 2049; // what a 4096-point request fills, and one more

    TSpectrum(int width, int height, const SpectrumStyle& style = {});

    const SpectrumStyle& style() const { return style_; }
    void setStyle(const SpectrumStyle& style) {
        style_ = style;
        fresh_ = false;
    }
    // A new size keeps the bars and peaks; the surface starts blank.
    void resize(int width, int height);
    // The picture painted under every frame while active (copied at (0, 0), clipped).
    void SetBackGround(bool active, const uint32_t* picture, int width, int height);

    // One frame from kFftValues magnitudes, drawn with its bottom-left corner at (x, y + height).
    void Draw(const float* fftData, int x = 0, int y = 0);
    // Paints the bars and peaks of the last frame again where it was drawn, without letting
    // them fall: for new colours while nothing plays.
    void Redraw();

    // |magnitude| x 500, whole part, at most specHeight.
    static int barValue(float magnitude, int specHeight);

    // The pixels the last Draw changed, as [left, right) x [top, bottom); empty when none did.
    struct Area {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return left >= right || top >= bottom; }
    };
    Area changed() const { return changed_; }

    int width() const { return width_; }
    int height() const { return height_; }
    const uint32_t* bits() const { return pixels_.data(); }
    uint32_t pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    const std::array<int, kColumns>& FFTPeacks() const { return peaks_; }
    const std::array<int, kColumns>& FFTFallOff() const { return falloff_; }

private:
    void fill(int x1, int y1, int x2, int y2, uint32_t color); // [x1, x2) x [y1, y2), clipped
    void columnSpan(int i, int x, int* left, int* right) const;
    // Draws column i's bar and peak, limited to the rows [top, bottom).
    void drawColumn(int i, int x, int y, int top, int bottom);
    // Columns that share no pixel can be redrawn one by one.
    bool columnsApart() const;
    void grow(int left, int top, int right, int bottom);

    int width_, height_;
    SpectrumStyle style_;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> background_;
    std::array<int, kColumns> peaks_{};
    std::array<int, kColumns> falloff_{};
    // Whether the surface holds exactly the last frame, drawn at (lastX_, lastY_): then a new
    // frame only repaints the rows of the columns that moved.
    bool fresh_ = false;
    int lastX_ = 0, lastY_ = 0;
    Area changed_;
};
