// Fixtures of the cut operation tests: seeded noise files (every second differs, so a piece
// of output can be found again in the source), lengths measured by ffprobe, and locating a
// piece of a result in its source by cross-correlation.
#pragma once

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace cutfixtures {

constexpr int kRate = 8000; // the rate results are compared at

// Stereo white noise of the given length, tagged with a title; extraArgs choose the codec.
inline bool makeNoise(const QString& path, double seconds, const QStringList& extraArgs = {}) {
    const auto r = testsupport::run(
        QStringLiteral("ffmpeg"),
        QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("anoisesrc=d=%1:c=white:seed=7:r=44100:a=0.5").arg(seconds),
                    "-ac", "2", "-metadata", "title=Rauschen", "-metadata", "artist=Quelle"} +
            extraArgs + QStringList{path});
    return r.exitCode == 0;
}

// The playing time ffprobe reads from the file's container.
inline double probeSeconds(const QString& path) {
    const auto r =
        testsupport::run(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                     "format=duration", "-of", "csv=p=0", path});
    bool ok = false;
    const double d = QString::fromUtf8(r.out).trimmed().toDouble(&ok);
    return ok ? d : -1;
}

// A container or stream field as ffprobe reports it ("format_tags=title", "stream=codec_name").
inline QString probe(const QString& path, const QString& entries) {
    const auto r = testsupport::run(QStringLiteral("ffprobe"),
                                    {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                     entries, "-of", "csv=p=0", path});
    return QString::fromUtf8(r.out).trimmed();
}

// The file's audio as mono 16-bit samples at kRate, decoded by the ffmpeg command line.
inline std::vector<int16_t> decodeMono(const QString& path) {
    const auto r =
        testsupport::run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-ac", "1", "-ar",
                                                    QString::number(kRate), "-f", "s16le", "-"});
    std::vector<int16_t> out(size_t(r.out.size()) / 2);
    std::memcpy(out.data(), r.out.constData(), out.size() * 2);
    return out;
}

struct Match {
    double sourceSec = -1;
    double correlation = 0;
};

// Finds where the quarter second of out starting at outSec lies in src, searching 0.15 s either
// side of expectSec; the normalised correlation tells how sure the match is.
inline Match locate(const std::vector<int16_t>& src, const std::vector<int16_t>& out, double outSec,
                    double expectSec) {
    const int n = kRate / 4;
    const long o = long(outSec * kRate);
    Match best;
    if (o < 0 || size_t(o + n) > out.size())
        return best;
    double eo = 0;
    for (int i = 0; i < n; ++i)
        eo += double(out[size_t(o + i)]) * out[size_t(o + i)];
    const long span = long(0.15 * kRate);
    for (long s = long(expectSec * kRate) - span; s <= long(expectSec * kRate) + span; ++s) {
        if (s < 0 || size_t(s + n) > src.size())
            continue;
        double dot = 0, es = 0;
        for (int i = 0; i < n; ++i) {
            dot += double(out[size_t(o + i)]) * src[size_t(s + i)];
            es += double(src[size_t(s + i)]) * src[size_t(s + i)];
        }
        const double c = (eo > 0 && es > 0) ? dot / std::sqrt(eo * es) : 0;
        if (c > best.correlation) {
            best.correlation = c;
            best.sourceSec = double(s) / kRate;
        }
    }
    return best;
}

} // namespace cutfixtures
