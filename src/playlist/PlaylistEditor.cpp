/*
 * Carries out the playlist commands on a PlaylistModel: adding rows from drops, pastes, chosen
 * files, folder scans and title searches, then removing, moving, renaming and deleting ticked
 * rows, plus clipboard and popup-menu helpers. Questions, progress and program state come through
 * IPlaylistUi; the saved playlist goes through PlaylistStore and playlistfile. Bulk additions go
 * through the nested Batch, which gathers rows, tests duplicates with the model's claimPath and
 * hands rows over in groups. Batch flushes when destroyed, so each adding command keeps its Batch
 * in a block that closes before the progress or selection step. SR_Index numbers scanned rows and
 * is reset per drop or paste.
 */
#include "playlist/PlaylistEditor.h"

#include "base/IniFile.h"
#include "base/NameCleaning.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playlist/FolderScan.h"
#include "playlist/IPlaylistUi.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");

// The extension keeps its dot and starts at the last dot: "a.b.mp3" gives ".mp3"; a name without a
// dot gives an empty string.
QString extensionOf(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

QString currentPlaylistSetting() {
    return iniString(SettingsKeys::kSettings, SettingsKeys::kCurrentPlaylist, QString());
}

} // namespace

// Rows wait here and reach the model together, so a large scan updates the view once per
// batch instead of once per row; the pending paths take part in the duplicate test.
class PlaylistEditor::Batch {
public:
    // start is the row count when the command began; progress is counted from it.
    Batch(PlaylistModel* model, IPlaylistUi* ui, int start)
        : model_(model), ui_(ui), start_(start) {
        clock_.start();
    }
    // Rows still waiting when the Batch leaves its scope reach the model here.
    ~Batch() { flush(); }

    // Adds the row unless its path is in the list or waiting here; true when added.
    bool tryAdd(PlaylistRow row, const QString& path) {
        // Scanned rows that skipped the test must be in the model first, or claimPath could accept
        // a path they already hold.
        if (unchecked_)
            flush(); // the claim below must see those rows
        // claimedAt_ is the model's structure version when this group began claiming;
        // appendClaimed receives it with the group.
        if (pending_.isEmpty())
            claimedAt_ = model_->structureVersion();
        // The path is claimed for the index the row will take, the list's count plus the rows
        // waiting; false means it is already taken.
        if (!model_->claimPath(path, model_->count() + int(pending_.size())))
            return false;
        pending_.append(std::move(row));
        flushNowAndThen();
        return true;
    }
    bool tryAdd(PlaylistRow row) {
        const QString path = row.path();
        return tryAdd(std::move(row), path);
    }

    // The rows of one folder scan follow. They never repeat one another, so on an empty list
    // they skip the duplicate test, and the list indexes its paths when it is next asked.
    void beginScan(qsizetype rows) {
        // Skipping is allowed only when both the list and the waiting rows are empty; -1 sends
        // every scanned row through tryAdd.
        scanVersion_ = pending_.isEmpty() && model_->isEmpty() ? model_->structureVersion() : -1;
        pending_.reserve(pending_.size() + rows);
    }
    bool tryAddScanned(PlaylistRow row) {
        // Rows the window added while events ran take part in the test from then on.
        if (scanVersion_ != model_->structureVersion()) {
            scanVersion_ = -1;
            return tryAdd(std::move(row));
        }
        pending_.append(std::move(row));
        unchecked_ = true;
        flushNowAndThen();
        return true;
    }

    void flush() {
        if (unchecked_) {
            // Unchecked rows go in through plain append; the version is renewed afterwards so the
            // scan's own append does not end the skipping.
            model_->append(std::move(pending_));
            unchecked_ = false;
            if (scanVersion_ >= 0)
                scanVersion_ = model_->structureVersion();
        } else {
            model_->appendClaimed(std::move(pending_), claimedAt_);
        }
        // After the move, pending_ starts again as an empty list.
        pending_ = {};
    }

private:
    // Every 100 ms the rows so far reach the list and the window handles its events.
    void flushNowAndThen() {
        // The clock is read only when the count of waiting rows is a multiple of 64: 64 rows after
        // 50 ms wait, 128 rows after 120 ms are flushed.
        if ((pending_.size() & 63) != 0 || clock_.elapsed() < 100)
            return;
        flush();
        // Progress counts the rows added since the command began.
        ui_->progressValue(model_->count() - start_);
        ui_->processEvents();
        clock_.restart();
    }

    PlaylistModel* model_;
    IPlaylistUi* ui_;
    int start_;
    QList<PlaylistRow> pending_;
    int claimedAt_ = 0;
    int scanVersion_ = -1;   // structureVersion() while scanned rows may skip the test
    bool unchecked_ = false; // pending_ holds scanned rows that claimed no path
    QElapsedTimer clock_;
};

PlaylistEditor::PlaylistEditor(PlaylistModel* model, PlaylistStore* store, IPlaylistUi* ui)
    : model_(model), store_(store), ui_(ui) {}

// ---- rows entering ----

namespace {

// Takes the names out of entries: each row keeps the string the scan made.
void addScanned(QList<ScanEntry>&& entries, PlaylistEditor::Batch& batch, int& srIndex) {
    // Room is reserved for every entry, folders and unplayable files included, though only
    // playable ones become rows.
    batch.beginScan(entries.size());
    for (ScanEntry& e : entries) {
        if (!e.playable)
            continue;
        PlaylistRow row;
        row.folder = e.folder;
        row.name = std::move(e.name);
        // The caption is 1-based and srIndex grows only for accepted rows, so refused duplicates
        // leave no gaps in the numbers.
        row.caption = QString::number(srIndex + 1);
        if (batch.tryAddScanned(std::move(row)))
            ++srIndex;
    }
}

} // namespace

void PlaylistEditor::fillListView(const QString& folder, int start) {
    // The whole tree is walked before any row is added; window events still run through the tick.
    QList<ScanEntry> entries = scanTree(folder, [this] { ui_->processEvents(); });
    Batch batch(model_, ui_, start);
    addScanned(std::move(entries), batch, SR_Index);
}

int PlaylistEditor::dropFiles(const QStringList& paths) {
    // While a CD title is current, dropped files are refused with a message; -1 means nothing was
    // added.
    if (ui_->isCdTitle()) {
        ui_->message(tx(Tx::NoTitlesWhileCd));
        return -1;
    }
    if (ui_->isConverting())
        return -1;
    int start = model_->count();
    int n = model_->count();
    // Scanned rows number from 1 for each drop, while single files number on from the old row
    // count through n.
    SR_Index = 0;
    // Each dropped folder is walked once; the walk gives the progress maximum and the rows.
    QList<QList<ScanEntry>> trees;
    QList<bool> folders;
    qsizetype total = 0;
    for (const QString& p : paths) {
        const bool dir = isFolder(p);
        folders.append(dir);
        trees.append(dir ? scanTree(p, [this] { ui_->processEvents(); }) : QList<ScanEntry>());
        // A folder counts all its scanned entries, a single file counts one; the sum drives the
        // progress bar.
        total += dir ? trees.last().size() : 1;
    }
    // The maximum is total minus one but at least 1: a single dropped file gives 1.
    ui_->progressStart(total < 2 ? 1 : int(total - 1));
    // Rows scanned into an empty list claim no paths (Batch::beginScan).
    if (!model_->isEmpty())
        model_->reserveIndex(int(qMin<qsizetype>(model_->count() + total, 1 << 24)));
    {
        Batch batch(model_, ui_, start);
        for (int i = 0; i < paths.size(); ++i) {
            ui_->processEvents();
            if (folders[i]) {
                addScanned(std::move(trees[i]), batch, SR_Index);
                continue;
            }
            ++n;
            PlaylistRow row = rowForPath(paths[i], QString::number(n));
            if (isPlayable(row.name))
                batch.tryAdd(row);
        }
    }
    ui_->progressEnd();
    // With no row added, the last existing row is returned instead, or -1 for an empty list.
    if (model_->count() == start)
        --start;
    return start;
}

int PlaylistEditor::pasteFiles(const QStringList& paths) {
    SR_Index = 0;
    const int start = model_->count();
    // A pasted file's caption is its 1-based position after the old rows, so folders in between
    // also use up numbers.
    const int first = model_->count() + 1;
    {
        Batch batch(model_, ui_, start);
        for (int i = 0; i < paths.size(); ++i) {
            if (isFolder(paths[i])) {
                // Rows so far reach the list before the busy window opens, and the scanned rows
                // before controls return.
                batch.flush();
                ui_->setControlsEnabled(false);
                ui_->busyStart(tx(Tx::LoadingFolder), -1);
                addScanned(scanTree(paths[i], [this] { ui_->processEvents(); }), batch, SR_Index);
                batch.flush();
                ui_->busyEnd();
                ui_->setControlsEnabled(true);
                continue;
            }
            PlaylistRow row = rowForPath(paths[i], QString::number(first + i));
            if (isPlayable(row.name))
                batch.tryAdd(row);
        }
    }
    // The first added row is selected; with none added, row 0; an empty list keeps its selection.
    if (model_->count() > start)
        model_->setSelected(start);
    else if (!model_->isEmpty())
        model_->setSelected(0);
    return model_->selected();
}

// Files are added in order until one is already listed: that row is selected and returned, and the
// files after it are skipped.
int PlaylistEditor::addChosenFiles(const QStringList& files, bool playAfterSelect, bool* play) {
    if (play)
        *play = false;
    for (const QString& f : files) {
        if (!isPlayable(f))
            continue;
        const int existing = model_->f_inListBox(f);
        if (existing >= 0) {
            model_->setSelected(existing);
            if (play)
                *play = playAfterSelect;
            return existing;
        }
        model_->append(rowForPath(f, QString::number(model_->count() + 1)));
        // Each new row becomes the selection, so the last one added stays selected.
        model_->setSelected(model_->count() - 1);
    }
    if (play)
        *play = playAfterSelect && model_->selected() >= 0;
    return model_->selected();
}

QString PlaylistEditor::blankSearchQuestion(const QString& dir, int language) {
    return textLinesFor(language, Tx::BlankSearchQuestion).arg(dir);
}

QString PlaylistEditor::blankSearchTitle(int language) {
    return textFor(language, Tx::BlankSearchTitle);
}

namespace {

// Names matching "*" + q + "*" + e for one of the playable types, letter case ignored; one
// path per matching type, as separate searches per type would give.
QStringList searchTree(const QString& dir, const QString& q, const std::function<void()>& tick) {
    const QStringList& types = dattyp();
    // Any wildcard character switches every type to pattern matching; otherwise q is a plain
    // case-insensitive substring.
    const bool wild = q.contains(QLatin1Char('*')) || q.contains(QLatin1Char('?')) ||
                      q.contains(QLatin1Char('['));
    QList<QRegularExpression> patterns;
    if (wild) {
        for (const QString& e : types)
            patterns.append(
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                       QStringLiteral("*") + q + QStringLiteral("*") + e),
                                   QRegularExpression::CaseInsensitiveOption));
    }
    QStringList found;
    for (const ScanEntry& entry : scanTree(dir, tick)) {
        const QString& name = entry.name;
        for (int t = 0; t < types.size(); ++t) {
            bool match;
            if (wild) {
                match = patterns[t].match(name).hasMatch();
            } else {
                const QString& e = types[t];
                // Only the first occurrence of q is tested, and it must end before the extension:
                // "Live.mp3" with q "live" gives 0 + 4 <= 8 - 4, a match, while q "mp3" finds 5
                // and fails.
                const qsizetype at = name.indexOf(q, 0, Qt::CaseInsensitive);
                match = name.endsWith(e, Qt::CaseInsensitive) && at >= 0 &&
                        at + q.size() <= name.size() - e.size();
            }
            if (match)
                found.append(entry.folder + name);
        }
    }
    return found;
}

} // namespace

PlaylistEditor::SearchResult PlaylistEditor::titleSearch(const QString& text,
                                                         const QString& musicDirectory) {
    // The status text is kept here and set again once the list is cleared.
    const QString remembered = store_->statusText();
    // The selection is stored so restoreList can return to it after the search.
    if (!model_->isEmpty())
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndexBeforeTitleSearch,
                  model_->selected());
    // A blank search asks first; declining leaves the list untouched.
    if (text.trimmed().isEmpty() &&
        !ui_->ask(blankSearchQuestion(musicDirectory, Language), blankSearchTitle(Language))) {
        DoSearchForTitle = false;
        return SearchResult::Declined;
    }
    model_->clear();
    ui_->clearTagPanel();
    store_->setStatusText(remembered);
    // Only the part after the last "/" is searched for: "rock/live" gives "live".
    const QString q = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    ui_->setBusyCursor(true);
    QStringList found = searchTree(musicDirectory, q, [this] { ui_->processEvents(); });
    if (found.isEmpty()) {
        ui_->setBusyCursor(false);
        DoSearchForTitle = false;
        return SearchResult::NothingFound;
    }
    // Results are ordered by full path, letter case ignored.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // The flag is set before the rows arrive; restoreList and the no-result paths clear it.
    DoSearchForTitle = true;
    {
        // The list was cleared above, so progress counts from 0.
        Batch batch(model_, ui_, 0);
        for (int i = 0; i < found.size(); ++i) {
            PlaylistRow row = rowForPath(found[i], QString::number(i + 1));
            batch.tryAdd(row);
        }
    }
    ui_->setBusyCursor(false);
    return SearchResult::Found;
}

int PlaylistEditor::restoreList() {
    const QString cur = currentPlaylistSetting();
    if (!cur.isEmpty())
        store_->ListeLaden(cur);
    // The list no longer shows search results, so nothing may be appended from it.
    DoSearchForTitle = false;
    if (model_->isEmpty())
        return -1;
    // A stored index outside the reloaded list selects nothing and returns -1.
    const int r = iniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndexBeforeTitleSearch, 0);
    if (r < 0 || r >= model_->count())
        return -1;
    model_->setSelected(r);
    return r;
}

// ---- rows leaving ----

int PlaylistEditor::DeleteLine() {
    const QList<int> ticked = model_->checkedRows();
    if (ticked.isEmpty())
        return -1;
    // Removing front to back, the last removal happens at the index that the row after the
    // last ticked row then holds.
    const int lastRemoval = ticked.last() - int(ticked.size() - 1);
    model_->removeRowsAt(ticked);
    if (model_->isEmpty())
        return -1;
    // Captions are renumbered to close the gaps the removal left.
    model_->renumber();
    const int sel = std::min(lastRemoval, model_->count() - 1);
    model_->setSelected(sel);
    return sel;
}

int PlaylistEditor::removeTickedRows() {
    // While recording, the command is refused without asking.
    if (ui_->isRecording())
        return -1;
    if (!ui_->ask(tx(Tx::RemoveRowsQuestion), QString()))
        return -1;
    return DeleteLine();
}

void PlaylistEditor::clearList() {
    if (ui_->isRecording())
        return;
    model_->clear();
    ui_->clearTagPanel();
    store_->setNoPlaylist();
    ui_->stopPlayback();
}

QString PlaylistEditor::deleteFilesQuestion() {
    return txLines(Tx::DeleteFilesQuestion);
}

int PlaylistEditor::deleteTickedFiles() {
    if (ui_->isRecording())
        return -1;
    if (!ui_->ask(deleteFilesQuestion(), QString(), true))
        return -1;
    // Playback stops only when the selected row is the track that plays; the number passed is
    // 1-based.
    if (ui_->isPlayingTrack(model_->selected() + 1))
        ui_->stopPlayback();
    for (int i : model_->checkedRows()) {
        const PlaylistRow& r = model_->row(i);
        // A failed deletion is reported per file, yet DeleteLine still removes its row from the
        // list.
        if (!QFile::remove(r.path()))
            ui_->message(tx(Tx::FileNotDeleted).arg(r.name));
    }
    const int sel = DeleteLine();
    // The saved playlist is rewritten without the removed rows.
    store_->saveAfterDelete();
    return sel;
}

// ---- moving ----

QString PlaylistEditor::moveFieldText(const QString& typed, int rowCount) {
    bool ok = false;
    // Non-numbers and values of 0 or below give an empty field; values above rowCount become
    // rowCount, so "12" with 10 rows gives "10".
    const int v = typed.trimmed().toInt(&ok);
    if (!ok || v <= 0)
        return QString();
    return v > rowCount ? QString::number(rowCount) : typed;
}

int PlaylistEditor::moveTicked(const QString& targetText) {
    if (ui_->isRecording() || targetText.trimmed().isEmpty())
        return -1;
    bool ok = false;
    // A target that is no number moves the block to row 1.
    int t = targetText.trimmed().toInt(&ok);
    if (!ok)
        t = 1;
    const QList<int> ticked = model_->checkedRows();
    if (ticked.isEmpty())
        return -1;
    for (int i : ticked)
        model_->setChecked(i, false);
    // The ticked rows end up as one block from row t on, in their old order.
    const int target = std::clamp(t - 1, 0, model_->count() - int(ticked.size()));
    model_->moveBlock(ticked, target);
    model_->renumber();
    store_->saveAfterMove();
    return target;
}

void PlaylistEditor::dragMove(const QList<int>& rows, int dropRow) {
    if (rows.isEmpty())
        return;
    const QSet<int> moving(rows.begin(), rows.end());
    // A negative or too large dropRow moves the rows to the end.
    const int end = dropRow < 0 || dropRow > model_->count() ? model_->count() : dropRow;
    int target = 0;
    // The target counts the rows that stay before the drop point: moving rows 1 and 2 to row 5
    // counts rows 0, 3 and 4, giving 3.
    for (int i = 0; i < end; ++i)
        if (!moving.contains(i))
            ++target;
    model_->moveBlock(rows, target);
    model_->renumber();
    store_->saveAfterMove();
}

void PlaylistEditor::tickAll(bool on) {
    if (!ui_->isRecording())
        model_->setAllChecked(on);
}

// ---- names ----

QString PlaylistEditor::titleStem(const QString& name) {
    // The extension is removed with its case kept, then blanks around the rest are trimmed.
    QString stem = name;
    const QString ext = extensionOf(name);
    if (!ext.isEmpty())
        stem.remove(ext, Qt::CaseSensitive);
    return stem.trimmed();
}

QString PlaylistEditor::renameQuestion(const QString& oldName, const QString& newStem) {
    return txLines(Tx::RenameQuestion).arg(oldName, newStem);
}

void PlaylistEditor::renameInPlaylist(const QString& playlist, const QString& oldName,
                                      const QString& newName) {
    // Only a read error changes anything: the status shows no playlist and the busy window closes.
    if (playlistfile::PlayListeÄndern(playlist, oldName, newName) !=
        playlistfile::ReadStatus::ReadError)
        return;
    store_->setStatusText(tx(Tx::NoPlaylist));
    ui_->busyEnd();
}

bool PlaylistEditor::renameRow(int r, const QString& newStem) {
    if (ui_->isRecording() || r < 0 || r >= model_->count())
        return false;
    // A blank stem or one with a separator would hide the file or move it elsewhere; one the
    // playlist file cannot hold would drop the title from it.
    if (newStem.trimmed().isEmpty() || newStem.contains(QLatin1Char('/')) ||
        !playlistfile::unwritablePath({newStem}).isEmpty())
        return false;
    const PlaylistRow row = model_->row(r);
    const QString oldName = row.name;
    // The old extension is kept, so only the stem can change.
    const QString newName = newStem + extensionOf(oldName);
    if (newName == oldName)
        return true;
    // The playing file is stopped before it is renamed.
    if (model_->selected() == r && ui_->isPlayingTrack(r + 1))
        ui_->stopPlayback();
    const QString folder = row.folder;
    // QFile::rename never replaces an existing file; the row keeps its name on failure.
    if (!QFile::rename(folder + oldName, folder + newName))
        return false;
    // The row and the current playlist file change only after the file itself was renamed.
    model_->setName(r, newName);
    const QString cur = currentPlaylistSetting();
    if (!cur.isEmpty())
        renameInPlaylist(cur, oldName, newName);
    return true;
}

bool PlaylistEditor::renameSelected(const QString& newStem) {
    const int r = model_->selected();
    if (r < 0 || r >= model_->count())
        return false;
    // The question shows the old full name and the new stem; renameRow checks the stem only after
    // the answer.
    if (!ui_->ask(renameQuestion(model_->row(r).name, newStem), QString(), true))
        return false;
    return renameRow(r, newStem);
}

QString PlaylistEditor::numberingQuestion(int language) {
    return textLinesFor(language, Tx::NumberingQuestion);
}

int PlaylistEditor::removeNumbering() {
    if (ui_->isRecording())
        return 0;
    if (!ui_->ask(numberingQuestion(Language), QString(), true))
        return 0;
    // Playback stops for every renaming, whichever rows are ticked.
    ui_->stopPlayback();
    const QString cur = currentPlaylistSetting();
    int renamed = 0;
    for (int i : model_->checkedRows()) {
        const PlaylistRow row = model_->row(i);
        const QString oldName = row.name;
        const QString newName = f_withoutLeedingNumber(row.name);
        // Blanks alone around a name are no numbering; the file keeps its real name.
        if (newName == oldName.trimmed() || newName.isEmpty())
            continue;
        const QString folder = row.folder;
        // A failed rename skips the row and leaves its name and the playlist as they were.
        if (!QFile::rename(folder + oldName, folder + newName))
            continue;
        model_->setName(i, newName);
        ++renamed;
        if (!cur.isEmpty())
            renameInPlaylist(cur, oldName, newName);
    }
    return renamed;
}

// ---- clipboard ----

QString PlaylistEditor::titleText(int r) const {
    // Unlike titleStem, the result is not trimmed.
    if (r < 0 || r >= model_->count())
        return {};
    QString name = model_->row(r).name;
    const QString ext = extensionOf(name);
    if (!ext.isEmpty())
        name.remove(ext, Qt::CaseSensitive);
    return name;
}

QString PlaylistEditor::folderText(int r) const {
    return r < 0 || r >= model_->count() ? QString() : model_->row(r).folder;
}

QMimeData* PlaylistEditor::filesMimeData(const QStringList& paths) {
    // The caller owns the returned object; the second format holds "copy" and one encoded URL per
    // line.
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = "copy";
    for (const QString& p : paths) {
        const QUrl u = QUrl::fromLocalFile(p);
        urls.append(u);
        gnome += '\n';
        gnome += u.toEncoded();
    }
    mime->setUrls(urls);
    mime->setData(kGnomeFiles, gnome);
    return mime;
}

QMimeData* PlaylistEditor::copyTickedFiles(const QString& tempFolder) {
    const QList<int> ticked = model_->checkedRows();
    if (ticked.isEmpty())
        return nullptr;
    // The temporary folder is created if needed and emptied of files, hidden ones included, before
    // the copies land in it.
    QDir temp(tempFolder);
    temp.mkpath(QStringLiteral("."));
    for (const QString& f : temp.entryList(QDir::Files | QDir::Hidden))
        temp.remove(f);
    QStringList paths;
    for (int i : ticked) {
        const PlaylistRow& r = model_->row(i);
        // A failed copy is not reported; the mime data lists the original paths, not the copies.
        QFile::copy(r.path(), joinPath(tempFolder, r.name));
        paths.append(r.path());
    }
    return filesMimeData(paths);
}

QStringList PlaylistEditor::pathsFromMime(const QMimeData* mime) {
    QStringList out;
    if (!mime)
        return out;
    QList<QUrl> urls;
    // URLs win; the second format is read only when no URLs are present, and non-local URLs are
    // dropped.
    if (mime->hasUrls()) {
        urls = mime->urls();
    } else if (mime->hasFormat(kGnomeFiles)) {
        const QList<QByteArray> lines = mime->data(kGnomeFiles).split('\n');
        for (int i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                urls.append(QUrl::fromEncoded(lines[i].trimmed()));
    }
    for (const QUrl& u : urls)
        if (u.isLocalFile())
            out.append(u.toLocalFile());
    return out;
}

bool PlaylistEditor::mimeHasFiles(const QMimeData* mime) {
    return !pathsFromMime(mime).isEmpty();
}

bool popupEntryEnabled(int tag, const PopupState& s) {
    // Two tags follow their own flags, one group is always enabled, another needs ticked rows and
    // no conversion, and every other tag needs no conversion and a non-empty list.
    switch (tag) {
    case 22:
        return s.clipboardHasFiles;
    case 25:
        return s.doSearchForTitle;
    case 11:
    case 15:
    case 16:
    case 17:
    case 19:
        return true;
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
        return s.anyTicked && !s.converting;
    default:
        return !s.converting && !s.listEmpty;
    }
}

FileManagerCall externalFileManagerCall(const QString& target) {
    FileManagerCall call;
    // The call stays empty, with no program, unless the setting is exactly 1 and the program is an
    // executable file.
    if (iniInt(SettingsKeys::kSettings, SettingsKeys::kFileManagerExists, 0) != 1)
        return call;
    const QString prg = iniString(SettingsKeys::kDirectories, SettingsKeys::kFileManagerProgram,
                                  QStringLiteral("c:\\totalcmd\\TOTALCMD64.EXE"));
    const QFileInfo fi(prg);
    if (!fi.isFile() || !fi.isExecutable())
        return call;
    call.program = prg;
    // The target is the program's only argument.
    call.args = {target};
    return call;
}
