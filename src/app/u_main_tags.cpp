// The tag panel and covers in the main window: they follow the selected row, are cleared
// with the list, show the starting title and feed the running text.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "playlist/u_PlaylistView.h"
#include "tags/u_TagPanel.h"

#include <QAction>

void TForm1::wireTagPanel() {
    tagPanel_->AddGenres(AppPath + QStringLiteral("Datas/Genres.txt"));
    tagPanel_->isBusy = [this] { return player_->converting; };
    // A file is rewritten only after playback has let go of it.
    tagPanel_->releaseFile = [this](const QString& path) {
        const int row = player_->playingRow();
        if (row >= 0 && row < model_->count() && model_->path(row) == path)
            player_->stop();
    };
    tagPanel_->focusPlaylist = [this] { ListView->setFocus(); };
    tagPanel_->storeSelectedRow = [this] {
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kItemIndex, model_->selected());
    };
    connect(tagPanel_, &TTagPanel::runningTitleChanged, this,
            [this](const QString& text) { ShowLauftext(text, true); });
    // After a save the panel goes back to the selected row, if the edit was of another one.
    connect(tagPanel_, &TTagPanel::saved, this, [this] { showSelectedInTagPanel(false); });

    // The panel follows every change of the selected row and of what the list holds (a
    // loaded list, a paste, a search result can put another file under the same row).
    // The panel is the context, so nothing reaches it while the window is torn down.
    const auto follow = [this] { showSelectedInTagPanel(false); };
    connect(model_.get(), &PlaylistModel::selectedChanged, tagPanel_, follow);
    connect(model_.get(), &PlaylistModel::countChanged, tagPanel_, follow);
    connect(model_.get(), &QAbstractItemModel::modelReset, tagPanel_, follow);
    connect(model_.get(), &QAbstractItemModel::dataChanged, tagPanel_, follow);
    connect(ListView, &TPlaylistView::coverRequested, tagPanel_, [this] {
        if (!player_->converting)
            showSelectedInTagPanel(true);
    });
    player_->onTitleOpened = [this](int, const QString& path) { tagPanel_->titleOpened(path); };
    connect(player_.get(), &PlayControl::stopped, this, [this] { ShowLauftext(QString(), true); });

    connect(findChild<QAction*>(QStringLiteral("AmazonCoversuchen1")), &QAction::triggered, this,
            [this] {
                if (model_->selected() >= 0)
                    tagPanel_->searchCover(model_->path(model_->selected()));
            });
}

void TForm1::showSelectedInTagPanel(bool byUser) {
    if (model_->isEmpty()) {
        // clearfrm_TagInfo goes with the list, edits included: their row is gone.
        tagPanel_->clearfrm_TagInfo();
        return;
    }
    const int row = model_->selected();
    const QString path = row >= 0 ? model_->path(row) : QString();
    // A refill only when the row holds another file, so that growing lists stay cheap; a
    // click in the list always reads the file again.
    if (!byUser && path == tagPanel_->currentFile() && !path.isEmpty())
        return;
    tagPanel_->followSelection(path, byUser);
}
