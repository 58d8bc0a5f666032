// The settings dialog, the about window and the credits window in the main window: the
// "Einstellungen" entry opens the dialog on its general tab, the recording-options button on
// its recording tab; what the dialog changed is picked up when it closes.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playlist/PlaylistStore.h"
#include "recording/u_RecordingTab.h"
#include "settings/SettingsFlags.h"
#include "settings/u_about.h"
#include "settings/u_einstellungen.h"

#include <QAction>
#include <QPointer>

namespace {

QAction* settingsEntry(QObject* root, const char* name) {
    return root->findChild<QAction*>(QString::fromUtf8(name));
}

} // namespace

void TForm1::wireSettings() {
    if (QAction* a = settingsEntry(this, "Einstellungen1"))
        connect(a, &QAction::triggered, this, [this] { openSettingsDialog(0); });
    if (QAction* a = settingsEntry(this, "berVaskelo1"))
        connect(a, &QAction::triggered, this, [this] {
            TFrmAbout about(this);
            about.exec();
        });
    if (QAction* a = settingsEntry(this, "Copyrights1"))
        connect(a, &QAction::triggered, this, [this] {
            TfrmCopyrights credits(this);
            credits.exec();
        });
}

void TForm1::openSettingsDialog(int page) {
    // One dialog at a time; it lives only while it is open.
    static QPointer<TfrmEinstellungen> open;
    if (open)
        return;
    auto* tab = new RecordingTab;
    // The device lists store their choice at once.
    connect(tab, &RecordingTab::outputDeviceChosen, this, [](int device) {
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kOutputDevice, device);
    });
    tab->load();
    TfrmEinstellungen dialog(this, {tab, [tab] { return tab->choices(); }});
    open = &dialog;
    dialog.selectPage(page == 1 ? TfrmEinstellungen::RecordingPage
                                : TfrmEinstellungen::GeneralPage);
    dialog.exec();
    // The switches were stored as they changed; the window's own copies follow them.
    playAfterFileSelect_ = settings::readFlag(settings::Flag::PlayAfterFileSelect);
    store_->readLoadSwitch();
}
