// The conversion batch in the program's windows: questions and messages as message boxes,
// the progress box over the main window, the busy cursor, and the "ffmpeg-version" command.
#pragma once

#include <QString>
#include <functional>

class FileConverter;
class QWidget;

// Fills the converter's window callbacks. switchToFile opens the converted file's folder;
// left empty, the folder is opened with the desktop's file manager. A runningChanged callback
// set before (controls and playlist) is kept and called after the cursor changes.
void attachConversionWindows(FileConverter& converter, QWidget* owner,
                             std::function<void(const QString& file)> switchToFile = {});

// The "ffmpeg-version" command: ffmpeg's own text in an information box.
void showFfmpegVersion();
