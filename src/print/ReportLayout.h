// The layout of the printed playlist as our report file describes it ("Reports/" +
// "playlistehoch.fr3"): the document title, the columns with their headings and widths, the
// font sizes and the footer text. The page itself is always A4 portrait.
#pragma once

#include <QList>
#include <QString>

struct ReportColumn {
    enum Field { Number, Title, Folder };
    Field field = Title;
    QString heading;
    double widthMm = 0;
};

struct ReportLayout {
    QString documentTitle = QStringLiteral("Playliste");
    double marginMm = 10;
    double titlePt = 12;
    double headingPx = 19; // bold headings, in pixels of a 96-dpi screen
    double bodyPt = 9;
    QList<ReportColumn> columns;
    QString footer = QStringLiteral("Seite %1 von %2");

    // Reads a layout file. False with a reason in words when the file cannot be read or
    // does not describe a layout (no column, an unknown field, a width that is no number).
    static bool read(const QString& path, ReportLayout* layout, QString* error);
    // The layout our own report file describes, for callers without the file.
    static ReportLayout standard();
};
