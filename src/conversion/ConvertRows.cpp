/*
 * Fills the plain row list from full paths.
 */
#include "conversion/ConvertRows.h"

void ConvertRowList::addPath(const QString& path) {
    // With no slash lastIndexOf gives -1, so the name is the whole path and the folder is empty.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    rows_.append({path.mid(slash + 1), path.left(slash + 1), true});
}
