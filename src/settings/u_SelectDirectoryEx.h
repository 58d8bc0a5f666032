// The folder picker: the toolkit's folder dialog, placed on the owner's monitor, over the
// owner or at a fixed point when it appears. No thread watches for it: the dialog is ours, so
// it is moved as it is shown.
#pragma once

#include "settings/FolderPlacement.h"

#include <QString>

class QWidget;

namespace settings {

// Options of the picker; the settings dialog passes both.
enum FolderOption {
    sdNewFolderButton = 1, // the dialog may create folders
    sdNewDialogStyle = 2,  // the resizable dialog with a folder tree (the only one here)
};

} // namespace settings

// True when the user confirmed a folder, which is then in directory. The dialog starts in
// directory, or in root when directory is no folder; root is also offered in the side bar.
bool SelectDirectoryEx(QWidget* owner, const QString& caption, const QString& root,
                       QString& directory, int options = 0);
bool SelectDirectoryEx(QWidget* owner, const QString& caption, const QString& root,
                       QString& directory, int options, settings::TDialogPositionMode mode,
                       int fixedLeft = 0, int fixedTop = 0);
