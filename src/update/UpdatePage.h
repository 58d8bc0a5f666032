// What the version page says: the published version and the name of the Linux release file,
// and where that file is downloaded from. The page is text from the network, so every value
// taken from it is checked before it names a file on this machine.
#pragma once

#include <QString>
#include <QUrl>

namespace update {

// The page's default address; the settings may name another.
QUrl defaultPageUrl();
// The page address from the settings, or the default.
QUrl configuredPageUrl();

// The text between "Vers:" and the next "<br", trimmed; "0.0.0.0" when a marker is missing.
// '<p>Vers: 4.2.0.7<br>' gives '4.2.0.7'.
QString ExtractVersionFromHTML(const QString& html);

// The release file the page names after "Linux:" (up to the next "<br"), or, when the page
// names none, "vaskelo_VERSION_amd64.deb". Empty when the named file is not a plain file name
// of a release archive (a path, "..", a hidden or temporary name, another kind of file).
QString releaseFileName(const QString& html, const QString& version);
// The name as it stood on the page, for the message when releaseFileName refuses it.
QString namedReleaseFile(const QString& html);
bool isSafeReleaseFileName(const QString& name);

// The file's address: below downloadFolder when that is set, else below "/downloads/" on the
// page's server.
QUrl releaseUrl(const QUrl& page, const QString& downloadFolder, const QString& fileName);

// The program's own version with all four numbers.
QString ownVersion();

} // namespace update
