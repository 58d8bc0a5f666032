/*
 * Runs the print as a chain of checks, each ending in its own Outcome and message: fill the print
 * table, find the report file, read its layout, read the rows back, then call show. message is
 * written for every failing check; after show it is left alone.
 */
#include "print/PlaylistPrint.h"

#include "base/Paths.h"
#include "base/Texts.h"
#include "print/PrintTable.h"

#include <QFileInfo>

namespace playlistprint {

QString databasePath() {
    return joinPath(iniPath, QStringLiteral("playliste.db"));
}

QString templatePath(const QString& templateName) {
    return AppPath + QStringLiteral("Reports/") + templateName;
}

Outcome playlisteDrucken(const QString& templateName, const QString& reportTitle,
                         const QList<PlaylistRow>& rows,
                         const std::function<bool(const ReportData&)>& show, QString* message) {
    // table lives until the function returns, so show runs while the table still exists.
    PrintTable table(databasePath());
    if (!table.f_create_sqlite_playliste() || !table.insertRows(reportTitle, rows)) {
        *message = txLines(Tx::PrintDatabaseFailed) + QLatin1Char('\n') + table.lastError();
        return Outcome::NoDatabase;
    }
    const QString file = templatePath(templateName);
    // Only a missing file gets the missing-file message; a folder or pipe under the name
    // is refused by the reader below.
    if (!QFileInfo(file).exists()) {
        *message = txLines(Tx::PrintTemplateMissing).arg(templateName);
        return Outcome::NoTemplate;
    }
    ReportData data;
    QString error;
    if (!ReportLayout::read(file, &data.layout, &error)) {
        *message = txLines(Tx::PrintTemplateUnusable).arg(templateName, error);
        return Outcome::BadTemplate;
    }
    bool ok = false;
    // What is shown are the records read back from the table, not the rows passed in.
    data.rows = table.rows(&ok);
    if (!ok) {
        *message = txLines(Tx::PrintDatabaseFailed) + QLatin1Char('\n') + table.lastError();
        return Outcome::NoDatabase;
    }
    data.reportTitle = reportTitle;
    return show(data) ? Outcome::Shown : Outcome::ShowFailed;
}

} // namespace playlistprint
