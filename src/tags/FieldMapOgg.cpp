// Placeholder until the Ogg tag format is built.
#include "tags/TagFields.h"

namespace tagfields {

bool readOgg(const QString& path, TagFieldSet*, QString* error) {
    if (error)
        *error = path + QStringLiteral(": tags of this type are not supported yet");
    return false;
}

bool writeOgg(const QString& path, const TagWriteRequest&, QString* error) {
    if (error)
        *error = path + QStringLiteral(": tags of this type are not supported yet");
    return false;
}

} // namespace tagfields
