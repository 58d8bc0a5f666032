/*
 * Ties the row model, the playlist file functions and the UI together for loading, saving and
 * appending playlists. status_ is the panel-4 text and also names the current playlist, which
 * currentPlaylist reads back unless it is blank or the no-playlist text. ListeLaden streams
 * entries through forEachEntry and clears the model only once the file is accepted. It keeps rows
 * of existing files and appends them in one batch only on Ok. Saves write the model's full paths,
 * and insertIntoCurrentPlaylist appends ticked rows to the file and then reloads it through
 * ListeLaden.
 */
#include "playlist/PlaylistStore.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "playlist/IPlaylistUi.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistModel.h"

#include <QFileInfo>

using namespace playlistfile;

PlaylistStore::PlaylistStore(PlaylistModel* model, IPlaylistUi* ui, QObject* parent)
    : QObject(parent), model_(model), ui_(ui), status_(textFor(1, Tx::NoPlaylist)) {}

void PlaylistStore::readLoadSwitch() {
    // Any stored value other than 1 turns loading off; a missing key counts as 1.
    loadLastPlaylist = iniInt(SettingsKeys::kSettings, SettingsKeys::kLoadLastPlaylist, 1) == 1;
}

void PlaylistStore::setStatusText(const QString& text) {
    status_ = text;
    emit statusTextChanged(text);
}

void PlaylistStore::setStatusPath(const QString& path) {
    const QString t = path.trimmed();
    // Blank becomes two spaces, which isNoPlaylist still treats as naming no playlist.
    setStatusText(t.isEmpty() ? QStringLiteral("  ") : t);
}

void PlaylistStore::setNoPlaylist() {
    setStatusText(textFor(1, Tx::NoPlaylist));
}

bool PlaylistStore::isNoPlaylist(const QString& text) {
    // Panel 4 may hold the English text after a failed load; it names no file either.
    const QString t = text.trimmed();
    return t.isEmpty() || t == textFor(1, Tx::NoPlaylist) || t == textFor(2, Tx::NoPlaylist);
}

QString PlaylistStore::currentPlaylist() const {
    return isNoPlaylist(status_) ? QString() : status_.trimmed();
}

QStringList PlaylistStore::paths() const {
    QStringList out;
    out.reserve(model_->count());
    for (const PlaylistRow& r : model_->rows())
        out.append(r.path());
    return out;
}

bool PlaylistStore::ListeLaden(const QString& path) {
    // Nothing happens when the switch is off or the path is the no-playlist text. A blank path
    // goes on to forEachEntry and ends as Missing, which shows no message.
    if (!loadLastPlaylist || (isNoPlaylist(path) && !path.trimmed().isEmpty()))
        return false;
    ui_->suspendStayOnTop();
    QList<PlaylistRow> rows;
    // Runs once the file is accepted. It remembers the path, empties the model and starts the busy
    // display with the entry line count as its maximum.
    const auto accept = [&](int entryLines) {
        setIniString(SettingsKeys::kSettings, SettingsKeys::kCurrentPlaylist, path);
        model_->clear();
        ui_->leaveCdMode();
        ui_->busyStart(tx(Tx::LoadingPlaylist), entryLines);
        ui_->setControlsEnabled(false);
    };
    // Rows of one folder share its text, so a long list holds each folder once.
    QString folder;
    // Existence is tested on the native bytes, and missing files are dropped. Because captions
    // count accepted rows, the numbers have no gaps.
    const auto entry = [&](int, const QString& p, const char* native) {
        if (!fileExists(native))
            return;
        const int sep = int(p.lastIndexOf(QLatin1Char('/')));
        // Comparing through a view avoids a new string per row. For "/m/a.mp3" then "/m/b.mp3"
        // both rows share one "/m/" string.
        if (QStringView(p).left(sep + 1) != folder)
            folder = p.left(sep + 1);
        PlaylistRow row;
        row.folder = folder;
        row.name = p.mid(sep + 1);
        row.caption = QString::number(rows.size() + 1);
        rows.append(std::move(row));
        // True at every multiple of 1024 rows, so progress and events are handled once per 1024
        // rows.
        if ((rows.size() & 1023) == 0) {
            ui_->busyValue(int(rows.size()));
            ui_->processEvents();
        }
    };
    const ReadStatus status = forEachEntry(path, accept, entry);
    switch (status) {
    case ReadStatus::Missing:
        if (!path.trimmed().isEmpty()) {
            ui_->busyEnd();
            ui_->message(loadMessage(status, path, Language));
        }
        return false;
    case ReadStatus::ReadError:
        // A read failure also resets panel 4, so it no longer names the file.
        setStatusText(tx(Tx::NoPlaylist));
        ui_->busyEnd();
        ui_->message(loadMessage(status, path, Language));
        return false;
    case ReadStatus::Empty:
        ui_->busyEnd();
        ui_->message(loadMessage(status, path, Language));
        return false;
    case ReadStatus::BadHeader:
        // BadHeader gets an information box with the load title, since loadMessage gives no text
        // for it.
        ui_->busyEnd();
        ui_->information(tx(Tx::LoadPlaylistTitle));
        return false;
    case ReadStatus::Ok:
        break;
    }
    const int accepted = int(rows.size());
    model_->append(std::move(rows));
    ui_->busyValue(accepted);
    ui_->setControlsEnabled(true);
    // The first row becomes current and is the only highlighted one.
    if (!model_->isEmpty()) {
        model_->setSelected(0);
        model_->setAllHighlighted(false);
        model_->setHighlighted(0, true);
    }
    setStatusPath(path);
    ui_->restoreStayOnTop();
    ui_->busyEnd();
    return true;
}

bool PlaylistStore::Listespeichern(const QString& path) {
    QString error;
    if (playlistfile::Listespeichern(path, paths(), &error))
        return true;
    ui_->message(error);
    return false;
}

bool PlaylistStore::saveAs(const QString& path) {
    if (ui_->isRecording())
        return false;
    // Panel 4 names the path before the write, so it does so even if the write fails.
    setStatusPath(path);
    return Listespeichern(path.trimmed());
}

bool PlaylistStore::loadCommand(const QString& path) {
    if (ui_->isRecording())
        return false;
    // An explicit load turns the switch on and leaves it on, so it works even when loading at
    // start is off.
    loadLastPlaylist = true;
    return ListeLaden(path);
}

bool PlaylistStore::loadAtStart() {
    return ListeLaden(
        iniString(SettingsKeys::kSettings, SettingsKeys::kCurrentPlaylist, QString()));
}

bool PlaylistStore::saveAfterMove() {
    const QString cur = currentPlaylist();
    if (cur.isEmpty())
        return false;
    // Both sides get a trailing slash before the case-sensitive compare, so only a playlist
    // directly in PlaylistPfad is rewritten.
    const QString folder = withTrailingSlash(QFileInfo(cur).absolutePath());
    if (folder != withTrailingSlash(PlaylistPfad))
        return false;
    return Listespeichern(cur);
}

bool PlaylistStore::saveAfterDelete() {
    const QString cur =
        iniString(SettingsKeys::kSettings, SettingsKeys::kCurrentPlaylist, QString()).trimmed();
    const QString shown = status_.trimmed();
    // Panel 4 must match the remembered playlist ignoring case; the file written is the one panel
    // 4 names.
    if (shown.isEmpty() || isNoPlaylist(shown) || shown.compare(cur, Qt::CaseInsensitive) != 0)
        return false;
    return Listespeichern(shown);
}

int PlaylistStore::insertIntoCurrentPlaylist(bool doSearchForTitle) {
    if (ui_->isConverting() || !doSearchForTitle)
        return -1;
    const QString cur = currentPlaylist();
    if (cur.isEmpty())
        return -1;
    QStringList add;
    for (int i : model_->checkedRows())
        add.append(model_->path(i));
    if (add.isEmpty()) {
        ui_->message(tx(Tx::NothingSelected));
        return -1;
    }
    QString refused;
    const ReadStatus st = appendEntries(cur, add, &refused);
    // A refused path means the file was left as it was, and the reason is shown under the
    // playlist's name.
    if (!refused.isEmpty()) {
        ui_->message(cur + QLatin1Char('\n') + refused);
        return -1;
    }
    if (st == ReadStatus::ReadError) {
        setStatusText(tx(Tx::NoPlaylist));
        ui_->busyEnd();
        ui_->message(loadMessage(st, cur, Language));
        return -1;
    }
    if (st == ReadStatus::Empty || st == ReadStatus::Missing) {
        ui_->message(loadMessage(st, cur, Language));
        return -1;
    }
    if (st != ReadStatus::Ok)
        return -1;
    loadLastPlaylist = true;
    // The reload selects row 0, and the last row, where the appended entries end, is then selected
    // instead.
    if (!ListeLaden(cur) || model_->isEmpty())
        return -1;
    model_->setSelected(model_->count() - 1);
    return model_->count() - 1;
}

QString PlaylistStore::suggestedSaveName() const {
    const QString t = status_.trimmed();
    if (isNoPlaylist(t))
        return QStringLiteral("  ");
    const QString name = QFileInfo(t).fileName();
    return name.isEmpty() ? QStringLiteral("  ") : name;
}

QString PlaylistStore::dialogFilter() {
    // Qt takes ";;" between filters where the original dialog took "|".
    return tx(Tx::PlaylistFileFilter);
}
