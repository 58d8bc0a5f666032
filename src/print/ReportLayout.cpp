/*
 * Builds the print layout either from fixed defaults or from a small key=value text file. read
 * opens the path through the regular-file helper, reads at most 64 KiB, and fills a fresh layout
 * that replaces *layout only when every line parses and at least one column was given. Numeric
 * keys go through number, which refuses anything that is not finite or lies outside the key's
 * range. A line without '=', an unknown key or a bad value stops reading at once, with the path
 * and the 1-based line number in *error.
 */
#include "print/ReportLayout.h"

#include "base/RegularFile.h"

#include <QFile>
#include <cmath>

namespace {

// A layout file is a few lines; anything much bigger is not one.
constexpr qint64 kMaxLayoutBytes = 64 * 1024;

bool number(const QString& text, double lo, double hi, double* out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

ReportLayout ReportLayout::standard() {
    ReportLayout l;
    // Widths are in millimetres: 12 + 90 + 88 = 190 mm, which with the default 10 mm margin on
    // each side fills the 210 mm width of A4.
    l.columns = {{ReportColumn::Number, QStringLiteral("Nr "), 12},
                 {ReportColumn::Title, QStringLiteral("Titel"), 90},
                 {ReportColumn::Folder, QStringLiteral("Verzeichnis"), 88}};
    return l;
}

bool ReportLayout::read(const QString& path, ReportLayout* layout, QString* error) {
    QFile f;
    if (!regularfile::open(f, path, error))
        return false;
    // Reading one byte past the cap tells a file of exactly 64 KiB from a longer one, which comes
    // back as 65537 bytes.
    const QByteArray bytes = f.read(kMaxLayoutBytes + 1);
    if (bytes.size() > kMaxLayoutBytes) {
        *error = QStringLiteral("%1: too big for a print layout").arg(path);
        return false;
    }
    ReportLayout l;
    int lineNo = 0;
    for (const QByteArray& raw : bytes.split('\n')) {
        ++lineNo;
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // eq > 0 rejects both a line without '=' (eq is -1) and one starting with '=' (empty key);
        // the empty branch below keeps ok false so the error is reported.
        bool ok = eq > 0;
        if (!ok) {
        } else if (key == QLatin1String("title")) {
            l.documentTitle = value.trimmed();
        } else if (key == QLatin1String("margin")) {
            ok = number(value, 0, 50, &l.marginMm);
        } else if (key == QLatin1String("titlesize")) {
            ok = number(value, 4, 72, &l.titlePt);
        } else if (key == QLatin1String("headingpixels")) {
            ok = number(value, 4, 96, &l.headingPx);
        } else if (key == QLatin1String("bodysize")) {
            ok = number(value, 4, 72, &l.bodyPt);
        } else if (key == QLatin1String("footer")) {
            l.footer = value.trimmed();
            ok = l.footer.contains(QLatin1String("%1"));
        } else if (key == QLatin1String("column")) {
            // The heading keeps its blanks ("Nr "): only the field and the width are trimmed.
            const QStringList parts = value.split(QLatin1Char(','));
            ReportColumn c;
            const QString field = parts.value(0).trimmed().toLower();
            if (field == QLatin1String("nr"))
                c.field = ReportColumn::Number;
            else if (field == QLatin1String("titel"))
                c.field = ReportColumn::Title;
            else if (field == QLatin1String("verzeichnis"))
                c.field = ReportColumn::Folder;
            else
                ok = false;
            c.heading = parts.value(1);
            // An unknown field has already set ok false and stays refused; exactly three parts are
            // required, so "column = titel, Titel, 90" gives Title, heading " Titel" with its
            // blank, and 90 mm.
            ok = ok && parts.size() == 3 && number(parts[2], 1, 1000, &c.widthMm);
            if (ok)
                l.columns.append(c);
        } else {
            ok = false;
        }
        if (!ok) {
            *error =
                QStringLiteral("%1: line %2 is not part of a print layout").arg(path).arg(lineNo);
            return false;
        }
    }
    if (l.columns.isEmpty()) {
        *error = QStringLiteral("%1: the print layout has no column").arg(path);
        return false;
    }
    *layout = l;
    return true;
}
