/*
 * Copies the ticked titles into a folder on a medium and can number every audio file there.
 * TitelAufSpeichermediumSpeichern first lists the audio files already in the folder. It then
 * renames them in name order, numbered or unnumbered according to NrAngabe, and copies each ticked
 * row after them. Each item is reported through the callback. A row whose name is already there is
 * unticked instead of copied, and Missing or Failed rows stay ticked.
 */
#include "conversion/MediumCopy.h"

#include "base/FileOps.h"
#include "base/NameCleaning.h"
#include "base/Paths.h"
#include "base/SafeFile.h"
#include "base/Texts.h"
#include "conversion/BatchJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

// Example: a count of 150 gives 3 digits, as in "001 - ".
int numberWidth(int count) {
    if (count > 999)
        return 4;
    if (count > 99)
        return 3;
    return 2;
}

QString withoutLeadingNumber(const QString& fileName) {
    // The pattern matches a leading "12 - " with optional spaces, and isZahl must also accept the
    // captured digits.
    static const QRegularExpression numbered(QStringLiteral("^\\s*(\\d+)\\s*-\\s*"));
    const auto m = numbered.match(fileName);
    if (!m.hasMatch() || !isZahl(m.captured(1)))
        return fileName;
    const QString rest = fileName.mid(m.capturedEnd());
    // "1 - .mp3" would lose its whole name.
    return QFileInfo(rest).completeBaseName().isEmpty() ? fileName : rest;
}

namespace {

bool isAudioName(const QString& name) {
    // The extension is taken from the last dot and compared ignoring case; a name with no dot is
    // not audio.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dattyp().contains(name.mid(dot), Qt::CaseInsensitive);
}

// The audio files of the folder in name order (the directory's own order is arbitrary).
QStringList audioFilesIn(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QString& n :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (isAudioName(n) && !n.startsWith(QLatin1String(".vaskelo-part-")))
            names << n;
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

QString numbered(int n, int width, const QString& name) {
    // Example: n 7 with width 3 gives "007 - " followed by the name.
    return QStringLiteral("%1 - ").arg(n, width, 10, QLatin1Char('0')) + name;
}

} // namespace

MediumCopyResult
TitelAufSpeichermediumSpeichern(ConvertRows& rows, const QString& folder, bool NrAngabe,
                                const std::function<void(const MediumCopyItem&)>& each) {
    MediumCopyResult result;
    int ticked = 0;
    for (int r = 0; r < rows.count(); ++r)
        ticked += rows.checked(r) ? 1 : 0;
    // A blank or one-character folder, or nothing ticked, returns a result with started false and
    // no items.
    if (folder.trimmed().size() <= 1 || ticked == 0)
        return result;
    result.started = true;
    const QString dir = withTrailingSlash(folder);
    QDir().mkpath(dir);

    const QStringList existing = audioFilesIn(dir);
    // The width counts existing and ticked files together. Example: 95 existing and 10 ticked give
    // 105, which means 3 digits for both groups.
    const int width = numberWidth(ticked + int(existing.size()));

    // Names already on the medium, with and without their numbers, to find titles there.
    QStringList present;
    for (const QString& n : existing)
        present << n.toLower() << withoutLeadingNumber(n).toLower();

    int n = 0;
    for (const QString& name : existing) {
        const QString plain = withoutLeadingNumber(name);
        // With NrAngabe false this loop removes existing numbers instead of setting them.
        const QString wanted = NrAngabe ? numbered(++n, width, plain) : plain;
        // Renaming never replaces a file: a clash keeps the old name.
        if (wanted != name && !QFile::rename(dir + name, dir + wanted))
            result.renameErrors << tx(Tx::CopyRenameFailed).arg(dir + name, wanted);
    }

    // Numbers for copies continue after the existing files.
    int copyNumber = int(existing.size());
    for (int r = 0; r < rows.count(); ++r) {
        if (!rows.checked(r))
            continue;
        MediumCopyItem item;
        item.row = r;
        item.source = rows.folder(r) + rows.name(r);
        // Names are compared in lower case; a title found on the medium is unticked without being
        // copied.
        if (present.contains(rows.name(r).toLower())) {
            item.status = MediumCopyItem::AlreadyThere;
            rows.setChecked(r, false);
        } else if (!QFileInfo(item.source).isFile()) {
            item.status = MediumCopyItem::Missing;
        } else {
            // The counter advances only for attempted copies, so already present and missing rows
            // leave no gap in the numbers.
            ++copyNumber;
            item.target =
                dir + (NrAngabe ? numbered(copyNumber, width, rows.name(r)) : rows.name(r));
            QString error;
            if (safeCopyFile(item.source, item.target, &error)) {
                item.status = MediumCopyItem::Copied;
            } else {
                item.status = MediumCopyItem::Failed;
                item.error = error;
            }
        }
        result.items << item;
        if (each)
            each(item);
        // keepEventsAlive is called after each item is reported, including items that were not
        // copied.
        keepEventsAlive();
    }
    return result;
}
