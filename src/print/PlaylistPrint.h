// "Playliste drucken": the list goes into the print table, the report file is checked, the
// records are read back and handed to whoever shows them (the preview of the window, or a
// PDF file for the command-line tool); afterwards the table's file is deleted.
#pragma once

#include "print/PlaylistReport.h"

#include <QList>
#include <QString>
#include <functional>

struct PlaylistRow;

namespace playlistprint {

// The report file the command prints with.
inline const QString kPortraitTemplate = QStringLiteral("playlistehoch.fr3");

enum class Outcome {
    Shown,       // the records were handed over
    NoDatabase,  // the print table could not be made
    NoTemplate,  // the report file is missing
    BadTemplate, // the report file is there but describes no layout
    ShowFailed,  // show returned false
};

// The print table's file: beside the settings file.
QString databasePath();
// The report file: the program folder's "Reports/" + name.
QString templatePath(const QString& templateName);

// Runs the print for the rows under reportTitle (status panel 4, trimmed). show gets the
// records with the layout while the table still exists; message gets the text to show for
// every outcome but Shown (and ShowFailed, whose message is show's own).
Outcome playlisteDrucken(const QString& templateName, const QString& reportTitle,
                         const QList<PlaylistRow>& rows,
                         const std::function<bool(const ReportData&)>& show, QString* message);

} // namespace playlistprint
