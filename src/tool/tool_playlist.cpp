#include "tool/Commands.h"

int runPlaylist(const QStringList& /*args*/) {
    toolError(QStringLiteral("playlist: not available in this build"));
    return 2;
}
