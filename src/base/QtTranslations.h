// Qt's own texts (standard buttons, the file dialog) in the program's language, taken from the
// translations the system installs beside Qt.
#pragma once

// Installs Qt's German texts for German and removes them for English. Needs the application
// object; true when German texts are in use afterwards.
bool useQtTranslations(int language);
