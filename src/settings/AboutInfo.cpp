/*
 * Builds the about window's texts: the maker's site, the about page below it, and
 * GetCurrentVersion's text with all five flags on.
 */
#include "settings/AboutInfo.h"

#include "base/Version.h"

namespace settings {

QString makerSite() {
    return QStringLiteral("https://vaskelo.example.org/");
}

QString aboutPage() {
    return makerSite() + QStringLiteral("vaskelo.html");
}

QString aboutVersionText() {
    return GetCurrentVersion(true, true, true, true, true);
}

} // namespace settings
