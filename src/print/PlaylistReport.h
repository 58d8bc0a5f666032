// The printed playlist on A4 portrait: a title band with the report title on the first
// page, a framed header with the column headings on every page, one row per record with a
// rule above it, and a framed footer "Seite n von m". It paints onto any paged device, the
// printer of the preview as well as a PDF writer; the page count is known before the first
// page is painted, as the footer needs it.
#pragma once

#include "print/PrintTable.h"
#include "print/ReportLayout.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;

struct ReportData {
    ReportLayout layout;
    QString reportTitle; // shown when the table has no record to take it from
    QList<PrintRow> rows;
};

class PlaylistReport {
public:
    explicit PlaylistReport(ReportData data);

    // Sets A4 portrait with the layout's margins on the device.
    void preparePage(QPagedPaintDevice* device) const;
    // Paints every page; returns the number of pages, 0 when the device cannot be painted.
    int render(QPagedPaintDevice* device) const;
    // The pages the rows take on this device, without painting.
    int pageCount(QPagedPaintDevice* device) const;

private:
    struct Geometry;
    // First record of each page.
    QList<int> paginate(const Geometry& g) const;

    ReportData data_;
};

// Renders the report into PDF bytes (one file, A4 portrait).
QByteArray renderReportPdf(const ReportData& data, int* pages = nullptr);
