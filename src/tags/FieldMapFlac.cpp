// Placeholder until the Flac tag format is built.
#include "tags/TagFields.h"

namespace tagfields {

bool readFlac(const QString& path, TagFieldSet*, QString* error) {
    if (error)
        *error = path + QStringLiteral(": tags of this type are not supported yet");
    return false;
}

bool writeFlac(const QString& path, const TagWriteRequest&, QString* error) {
    if (error)
        *error = path + QStringLiteral(": tags of this type are not supported yet");
    return false;
}

} // namespace tagfields
