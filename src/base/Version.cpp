/*
 * Turns an "a.b.c.d" version text into one 64-bit number, giving each part 16 bits, so a single
 * integer comparison decides which version is newer. It also builds the program's own version text
 * from the build's version macros.
 */
#include "base/Version.h"

int64_t PartOrZero(const QStringList& parts, int index) {
    if (index < 0 || index >= parts.size())
        return 0;
    bool ok = false;
    const qlonglong v = parts[index].trimmed().toLongLong(&ok, 10);
    return ok ? v : 0;
}

int64_t VersionToInt64(const QString& v) {
    const QStringList parts = v.trimmed().split(QLatin1Char('.'));
    // Added, not masked: a part above 65535 spills into the next field on purpose.
    return (PartOrZero(parts, 0) << 48) + (PartOrZero(parts, 1) << 32) +
           (PartOrZero(parts, 2) << 16) + PartOrZero(parts, 3);
}

bool isNewerVersion(const QString& newVersion, const QString& akVersion) {
    return VersionToInt64(newVersion) > VersionToInt64(akVersion);
}

// Each flag adds one part in order. A part left out does not stop later parts from being added.
QString GetCurrentVersion(bool versionWord, bool eins, bool zwei, bool drei, bool vier) {
    QString s = versionWord ? QStringLiteral("Version ") : QString();
    if (eins)
        s += QString::number(VASKELO_VERSION_MAJOR);
    if (zwei)
        s += QLatin1Char('.') + QString::number(VASKELO_VERSION_MINOR);
    if (drei)
        s += QLatin1Char('.') + QString::number(VASKELO_VERSION_PATCH);
    if (vier)
        s += QLatin1Char('.') + QString::number(VASKELO_VERSION_TWEAK);
    return s;
}

QString programVersion() {
    return GetCurrentVersion(false, true, true, true, true);
}
