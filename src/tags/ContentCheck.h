// Whether a file holds the audio format its name promises. Every tag write asks first, so
// that a text file named ".mp3" never gets a tag put in front of it and reported as saved.
#pragma once

#include <QString>

namespace tagcontent {

// True, with a message naming the file, when the file can be read and its content is not
// the format of its extension (mp3, flac, ogg, opus, wma). A file that cannot be opened is
// left to the writer, which reports why.
bool isForeign(const QString& path, QString* error);

} // namespace tagcontent
