// Whether a file holds the audio format its name promises. Every tag write asks first, so
// that a text file named ".mp3" never gets a tag put in front of it and reported as saved.
#pragma once

#include <QString>

namespace tagcontent {

// True, with a message naming the file, when a file named .mp3, .flac, .ogg, .opus or .wma
// is not a regular file or its content is not that format. A missing file, or one that
// cannot be opened, is left to the writer, which reports why.
bool isForeign(const QString& path, QString* error);

} // namespace tagcontent
