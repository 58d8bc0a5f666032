#include "tool/Commands.h"

int runTags(const QStringList& /*args*/) {
    toolError(QStringLiteral("tags: not available in this build"));
    return 2;
}
