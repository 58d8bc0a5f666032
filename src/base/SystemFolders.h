// Where the desktop keeps the user's music, downloads and shared documents.
#pragma once

#include <QString>

QString GetMusicFolder();           // empty when the desktop cannot tell
QString GetDownloadsFolder();       // falls back to $HOME/Downloads
QString GetPublicDocumentsFolder(); // trailing "/"; empty when the desktop cannot tell
