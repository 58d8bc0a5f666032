// Shows a file or folder in a file manager: the configured external one when it is set up,
// else the desktop's over D-Bus, else the folder opened with the default handler.
#pragma once

#include <QString>

// "zum Verzeichnis wechseln": the folder with the file selected.
void switchToFile(const QString& name, const QString& folder);
// "Aufnahmeverzeichnis Öffnen", "zum Konvertierungs-Verzeichnis wechseln".
void openFolder(const QString& folder);
