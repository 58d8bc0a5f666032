// The rows of the skin preview's list: the playlist's own titles when it has enough of them,
// else numbered sample rows.
#pragma once

#include <QList>
#include <QStringList>

namespace skins {

struct PreviewRows {
    bool titles = false;     // true: the second column is "Titel" and shows playlist titles
    QList<QStringList> rows; // each: the number, then one or two cells
};

// titles: the playlist rows' titles in order. Fewer than 6 give 15 sample rows; otherwise up
// to 16 rows numbered from 1 show the titles from the second playlist row on.
PreviewRows previewRows(const QStringList& titles);

// The row the preview selects.
inline constexpr int kPreviewSelectedRow = 3;

} // namespace skins
