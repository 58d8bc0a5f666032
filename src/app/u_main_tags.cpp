// The tag panel and covers in the main window: filled when a row is chosen or a title
// starts, and its title line shown in the running text.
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
#include <QComboBox>

void TForm1::wireTagPanel() {
    tagPanel_ = new TTagPanel(this);
    // The genre list: an empty entry for the shown title's genre, then the file's genres.
    if (auto* genres = findChild<QComboBox*>(QStringLiteral("cbGenre"))) {
        genres->clear();
        genres->addItem(QString());
    }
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

    connect(ListView, &TPlaylistView::coverRequested, this, [this](int row) {
        if (row >= 0 && row < model_->count() && !player_->converting)
            tagPanel_->showTitle(model_->path(row));
    });
    player_->onTitleOpened = [this](int, const QString& path) { tagPanel_->titleOpened(path); };
    connect(player_, &PlayControl::stopped, this, [this] { ShowLauftext(QString(), true); });

    connect(findChild<QAction*>(QStringLiteral("AmazonCoversuchen1")), &QAction::triggered, this,
            [this] {
                if (model_->selected() >= 0)
                    tagPanel_->searchCover(model_->path(model_->selected()));
            });
}
