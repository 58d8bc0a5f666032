/*
 * Builds the preview list's rows: numbered sample rows for a short playlist, else the playlist's
 * own titles.
 */
#include "skins/PreviewRows.h"

#include "base/Texts.h"

namespace skins {

PreviewRows previewRows(const QStringList& titles) {
    PreviewRows out;
    if (titles.size() < 6) {
        for (int i = 1; i <= 15; ++i)
            out.rows << QStringList{QString::number(i), tx(Tx::SkinPreviewCell).arg(1),
                                    tx(Tx::SkinPreviewCell).arg(2)};
        return out;
    }
    out.titles = true;
    // Index 0 is skipped, so 20 titles give rows 1 to 16 and 7 titles give rows 1 to 6.
    for (int i = 1; i <= 16 && i < titles.size(); ++i)
        out.rows << QStringList{QString::number(i), titles.at(i).trimmed()};
    return out;
}

} // namespace skins
