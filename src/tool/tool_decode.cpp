#include "tool/Commands.h"

int runDecode(const QStringList& /*args*/) {
    toolError(QStringLiteral("decode: not available in this build"));
    return 2;
}
