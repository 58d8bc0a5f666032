// The waveform's column scale: how many columns a title gets in a view of a given width, how
// many decoded bytes each column covers, and the time texts of the editor.
#pragma once

#include <QString>
#include <cstdint>

struct WaveGeometry {
    int64_t columns = 0;        // "_scb"
    int64_t bytesPerColumn = 0; // "bpp"; 0 means no waveform (a title of length 0)

    int64_t columnOf(int64_t position) const {
        return bytesPerColumn > 0 ? position / bytesPerColumn : 0;
    }
    int64_t positionOf(int64_t column) const { return column * bytesPerColumn; }
};

// length / (viewWidth * 8) rounded half to even, clamped to one to four view widths, so that
// long titles keep a small picture and short ones still fill the view.
WaveGeometry waveGeometry(int64_t lengthBytes, int viewWidth);

// "hh:mm:ss,mmm" of seconds, milliseconds rounded half to even: 205.12 -> "00:03:25,120".
QString SecondsToTimeStr(double seconds);
// The status bar's duration: "03:25" under an hour, "01:02:03" from an hour on.
QString durationText(double seconds);
