/*
 * Lays out and draws the playlist report on a paged device. measure turns the layout's millimetres
 * and points into device units and gives each row its wrapped height. paginate splits the rows
 * into pages by those heights. render draws the title on page one, then on every page a heading
 * frame, rows divided by rules, and a numbered footer. pageCount and render each measure afresh.
 * renderReportPdf runs the whole path into a PDF held in memory.
 */
#include "print/PlaylistReport.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>

namespace {

QFont reportFont(double points, bool bold) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    // No ligatures: "flac" stays four letters for whoever copies or searches the PDF's text.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QString fieldText(const PrintRow& r, ReportColumn::Field field) {
    switch (field) {
    case ReportColumn::Number:
        // The Number column shows the record's id, not its place in the list.
        return QString::number(r.id);
    case ReportColumn::Title:
        return r.title;
    case ReportColumn::Folder:
        return r.folder;
    }
    return {};
}

// Lays text out in lines no wider than width, breaking inside a word only where a word is
// wider than the column (long file names often have no blank at all). Returns the height.
double layoutText(QTextLayout* layout, double width) {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double height = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        // Lines are stacked, each starting where the one above ended.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout->endLayout();
    return height;
}

} // namespace

// Everything measured once for one device, in its own units.
struct PlaylistReport::Geometry {
    QPagedPaintDevice* device = nullptr;
    // At 300 dpi: 300 / 25.4 ≈ 11.81 units per millimetre.
    double mm = 1; // device units per millimetre
    QRectF page;   // the paintable area
    QFont titleFont, headingFont, bodyFont;
    QList<double> columnX, columnW;
    double pad = 0, titleH = 0, headerH = 0, footerH = 0;
    QList<double> rowH;

    // The title band is only on the first page; the heading band is on every page.
    double bodyTop(bool first) const { return (first ? titleH : 0) + headerH; }
    double bodyBottom() const { return page.height() - footerH; }
};

PlaylistReport::PlaylistReport(ReportData data) : data_(std::move(data)) {}

void PlaylistReport::preparePage(QPagedPaintDevice* device) const {
    const double m = data_.layout.marginMm;
    // Always A4 portrait, with marginMm on all four sides.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(m, m, m, m), QPageLayout::Millimeter));
}

QList<int> PlaylistReport::paginate(const Geometry& g) const {
    // Holds the index of each page's first row; it always has one entry, so an empty list still
    // makes one page.
    QList<int> starts{0};
    double y = g.bodyTop(true);
    for (int i = 0; i < int(data_.rows.size()); ++i) {
        // A page without rows takes the next row even when it does not fit, so no page stays
        // empty. With bodyBottom 1000, a first-page top of 350 and rows 400 high: 750 fits, 1150
        // does not, so the second row starts page two.
        const bool pageHasRows = starts.last() < i;
        if (pageHasRows && y + g.rowH[i] > g.bodyBottom()) {
            starts.append(i);
            y = g.bodyTop(false);
        }
        y += g.rowH[i];
    }
    return starts;
}

namespace {

void measure(const ReportData& data, QPagedPaintDevice* device, auto* g) {
    g->device = device;
    const double dpi = device->logicalDpiY();
    g->mm = dpi / 25.4;
    g->page = QRectF(0, 0, device->width(), device->height());
    const ReportLayout& l = data.layout;
    g->titleFont = reportFont(l.titlePt, true);
    // Pixels at 96 per inch become points: 16 px gives 12 pt.
    g->headingFont = reportFont(l.headingPx * 72.0 / 96.0, true);
    g->bodyFont = reportFont(l.bodyPt, false);
    g->pad = 1.5 * g->mm;

    double total = 0;
    for (const ReportColumn& c : l.columns)
        total += c.widthMm * g->mm;
    // Columns wider than the page together are narrowed in proportion.
    const double scale = total > g->page.width() ? g->page.width() / total : 1.0;
    double x = 0;
    for (const ReportColumn& c : l.columns) {
        g->columnX.append(x);
        g->columnW.append(c.widthMm * g->mm * scale);
        x += c.widthMm * g->mm * scale;
    }

    const QFontMetricsF title(g->titleFont, device), heading(g->headingFont, device),
        body(g->bodyFont, device);
    g->titleH = title.height() + 4 * g->pad;
    g->headerH = heading.height() + 2 * g->pad;
    // The footer also reserves a 2 mm gap, which render leaves above its frame.
    g->footerH = body.height() + 2 * g->pad + 2 * g->mm;
    // A row taller than a whole page is cut at the page's end.
    const double maxRow = g->page.height() - g->titleH - g->headerH - g->footerH;
    for (const PrintRow& r : data.rows) {
        double h = body.height();
        for (int c = 0; c < int(l.columns.size()); ++c) {
            QTextLayout layout(fieldText(r, l.columns[c].field), g->bodyFont, device);
            // The wrap width leaves out both pads and is at least 1, so a very narrow column still
            // wraps.
            h = std::max(h, layoutText(&layout, std::max(1.0, g->columnW[c] - 2 * g->pad)));
        }
        // A row is as tall as its tallest cell plus padding, and never lower than one body line.
        g->rowH.append(std::min(maxRow, h + 2 * g->pad));
    }
}

} // namespace

int PlaylistReport::pageCount(QPagedPaintDevice* device) const {
    Geometry g;
    measure(data_, device, &g);
    // The same count render gets for the same device.
    return int(paginate(g).size());
}

int PlaylistReport::render(QPagedPaintDevice* device) const {
    Geometry g;
    measure(data_, device, &g);
    const QList<int> starts = paginate(g);
    const int pages = int(starts.size());
    QPainter p;
    if (!p.begin(device))
        return 0;
    const ReportLayout& l = data_.layout;
    // The heading comes from the first record, and from data_.reportTitle only when there are
    // none.
    const QString title = data_.rows.isEmpty() ? data_.reportTitle : data_.rows.first().reportTitle;
    // The table's width is the last column's right edge, or the whole page when there are no
    // columns.
    const double width = g.columnX.isEmpty() ? g.page.width() : g.columnX.last() + g.columnW.last();
    QPen rule(Qt::black);
    rule.setWidthF(0.2 * g.mm);
    p.setPen(rule);

    for (int page = 0; page < pages; ++page) {
        // Each page after the first needs newPage; if it fails, nothing counts and 0 is returned.
        if (page > 0 && !device->newPage())
            return 0;
        double y = 0;
        if (page == 0) {
            p.setFont(g.titleFont);
            p.drawText(QRectF(0, 0, g.page.width(), g.titleH - g.pad),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
            y = g.titleH;
        }
        // Page header: a frame with the headings.
        p.setFont(g.headingFont);
        p.drawRect(QRectF(0, y, width, g.headerH));
        for (int c = 0; c < int(l.columns.size()); ++c)
            p.drawText(QRectF(g.columnX[c] + g.pad, y + g.pad, g.columnW[c] - 2 * g.pad,
                              g.headerH - 2 * g.pad),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.columns[c].heading);
        y += g.headerH;

        p.setFont(g.bodyFont);
        // Ends before the next page's first row, or at the end of the rows.
        const int end = page + 1 < pages ? starts[page + 1] : int(data_.rows.size());
        for (int i = starts[page]; i < end; ++i) {
            const PrintRow& r = data_.rows[i];
            p.drawLine(QPointF(0, y), QPointF(width, y));
            for (int c = 0; c < int(l.columns.size()); ++c) {
                const QRectF box(g.columnX[c] + g.pad, y + g.pad, g.columnW[c] - 2 * g.pad,
                                 g.rowH[i] - 2 * g.pad);
                QTextLayout layout(fieldText(r, l.columns[c].field), g.bodyFont, device);
                layoutText(&layout, box.width());
                p.save();
                // The clip reaches one pad below the box. The last line stays visible, while the
                // text of a row cut at the page's end is hidden.
                p.setClipRect(box.adjusted(0, 0, 0, g.pad));
                layout.draw(&p, box.topLeft());
                p.restore();
            }
            y += g.rowH[i];
        }

        // Page footer: a frame with the page number and the total.
        const QRectF footer(0, g.page.height() - g.footerH + 2 * g.mm, width, g.footerH - 2 * g.mm);
        p.drawRect(footer);
        QString text = l.footer;
        // Every marker is replaced: a footer "Seite %1 von %2" reads "Seite 2 von 3" on page two
        // of three.
        text.replace(QLatin1String("%1"), QString::number(page + 1));
        text.replace(QLatin1String("%2"), QString::number(pages));
        p.drawText(footer.adjusted(g.pad, 0, -g.pad, 0),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    // A failed end also gives 0.
    return p.end() ? pages : 0;
}

QByteArray renderReportPdf(const ReportData& data, int* pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int n = 0;
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(data.layout.documentTitle);
        pdf.setCreator(QStringLiteral("Vaskelo"));
        // 300 dpi gives about 11.81 device units per millimetre in measure.
        pdf.setResolution(300);
        PlaylistReport report(data);
        report.preparePage(&pdf);
        n = report.render(&pdf);
    }
    if (pages)
        *pages = n;
    // Any failure gives an empty array, and *pages is set to 0.
    return n > 0 ? bytes : QByteArray();
}
