#include "tool/Commands.h"

int runConvert(const QStringList& /*args*/) {
    toolError(QStringLiteral("convert: not available in this build"));
    return 2;
}
