// Placeholder until the Mp3 tag format is built.
#include "tags/TagFields.h"

namespace tagfields {

bool readMp3(const QString& path, TagFieldSet*, QString* error) {
    if (error)
        *error = path + QStringLiteral(": tags of this type are not supported yet");
    return false;
}

bool writeMp3(const QString& path, const TagWriteRequest&, QString* error) {
    if (error)
        *error = path + QStringLiteral(": tags of this type are not supported yet");
    return false;
}

} // namespace tagfields
