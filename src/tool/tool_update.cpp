// vaskelo-tool update-check: asks the version page which version is published and, with
// --download, downloads the newer release file (never runs it).
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/SystemFolders.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"
#include "update/UpdateDownload.h"
#include "update/UpdatePage.h"
#include "update/VersionCheck.h"

#include <QJsonDocument>
#include <QJsonObject>

// Runs one version check against a page and reports the published and own versions as JSON,
// optionally downloading the newer release. The page address comes from --url or from the
// settings. A failed or timed-out check ends with status 1 and no JSON, while any other outcome
// prints the object. The download runs only when the published version is newer and --download is
// given. If it fails, the status becomes 1 but the JSON is still printed, without a "downloaded"
// key.
const ToolCommand kUpdateCheckCommand{
    QStringLiteral("update-check"),
    QString(),
    QStringLiteral("Reads the version page and prints the published version (\"online\", "
                   "0.0.0.0 when the page names none), the program's own (\"own\") and "
                   "whether the published one is newer (\"newer\") as JSON."),
    {{QStringLiteral("url"), QStringLiteral("URL"),
      QStringLiteral("the version page (default: the page of the settings)")},
     {QStringLiteral("download"), QString(),
      QStringLiteral("downloads the release file when the published version is newer")},
     {QStringLiteral("to"), QStringLiteral("FOLDER"),
      QStringLiteral("where --download saves the file (default: the download folder)")}},
    0,
    0};

int runUpdateCheck(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kUpdateCheckCommand, args, &a))
        return *exit;
    const QUrl page = a.isSet(QStringLiteral("url")) ? QUrl(a.value(QStringLiteral("url")))
                                                     : update::configuredPageUrl();
    // A text such as "example.com/v.txt" parses as a valid QUrl but has no scheme, so it is
    // refused here.
    if (!page.isValid() || page.scheme().isEmpty())
        return usageError(
            kUpdateCheckCommand.name,
            QStringLiteral("not an address: \"%1\"").arg(a.value(QStringLiteral("url"))));
    const update::CheckResult r = update::checkNow(page);
    // Only these two outcomes end early; every other outcome goes on to print the JSON.
    if (r.outcome == update::CheckResult::Failed || r.outcome == update::CheckResult::TimedOut) {
        toolError(QStringLiteral("update-check: ") + r.error);
        return 1;
    }
    const QString own = update::ownVersion();
    const bool newer = r.isNewerThan(own);
    QJsonObject o;
    o[QStringLiteral("online")] = r.version;
    o[QStringLiteral("own")] = own;
    o[QStringLiteral("newer")] = newer;
    // The file name is reported only for the Found outcome.
    if (r.outcome == update::CheckResult::Found)
        o[QStringLiteral("file")] = r.fileName;
    int status = 0;
    if (newer && a.isSet(QStringLiteral("download"))) {
        const QString folder =
            a.isSet(QStringLiteral("to")) ? a.value(QStringLiteral("to")) : GetDownloadsFolder();
        QString error;
        // A newer version whose page names no usable file becomes an error that quotes what the
        // page named.
        if (r.fileName.isEmpty()) {
            error = QStringLiteral("the page names no valid file name: ") + r.named;
        } else {
            // The release address is built from the page, the stored download URL (empty when not
            // set) and the file name.
            const QUrl url = update::releaseUrl(
                page, iniString(SettingsKeys::kSettings, SettingsKeys::kUpdateDownloadUrl, {}),
                r.fileName);
            if (update::downloadNow(url, folder, r.fileName, &error))
                o[QStringLiteral("downloaded")] = folder + QLatin1Char('/') + r.fileName;
        }
        if (!error.isEmpty()) {
            toolError(QStringLiteral("update-check: ") + error);
            status = 1;
        }
    }
    toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    return status;
}
