// What the about window shows besides the picture: the version with all four numbers and the
// address of the program's page on the maker's web site.
#pragma once

#include <QString>

namespace settings {

// The maker's web site, with a trailing "/".
QString makerSite();
// The page the about window's link opens: the site followed by "vaskelo.html".
QString aboutPage();
// "Version a.b.c.d".
QString aboutVersionText();

} // namespace settings
