// Commands of the main menu that belong to no subsystem window: Sound-Reset, the help
// file, the about and credits boxes, and opening the cut editor for the selected title.
#include "app/u_main.h"
#include "audio/ioroutines.h"
#include "base/FileOps.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/Texts.h"
#include "base/Version.h"
#include "cutmodule/u_schneidmodul.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PositionStore.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace {

QAction* entry(QObject* root, const char* name) {
    return root->findChild<QAction*>(QString::fromUtf8(name));
}

} // namespace

void TForm1::wireFrameCommands() {
    // A sound device that cannot be opened at all ends the program in good order.
    setFatalHandler([this] {
        BeendenClicked = true;
        QTimer::singleShot(0, this, &QWidget::close);
    });
    connect(entry(this, "SoundReset1"), &QAction::triggered, this, [this] {
        SoundResetHooks hooks;
        hooks.converting = [this] { return player_->converting; };
        hooks.wait = [](int ms) { pause(ms); };
        hooks.processEvents = [] { QCoreApplication::processEvents(); };
        hooks.playTitle = [this] { player_->f_PlayTitel(); };
        SoundReset(hooks);
    });
    connect(entry(this, "Hilfe3"), &QAction::triggered, this, [this] {
        // The text holds the path with Windows separators; the manuals live under help/.
        const QString rel = tx(Tx::HelpFilePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString file = AppPath + rel;
        if (!QFileInfo(file).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            QMessageBox::information(this, QString(), tx(Tx::NoHelpFile));
    });
    for (const char* name : {"SchneidModul1", "SchnittSpektrum1"})
        if (QAction* a = entry(this, name))
            connect(a, &QAction::triggered, this, [this] { openCutModule(); });
}

void TForm1::openCutModule() {
    if (AudioCD) {
        QMessageBox::critical(this, QString(), tx(Tx::NoCutModuleWhileCd));
        return;
    }
    if (model_->isEmpty() || player_->converting || model_->selected() < 0 || !positions_)
        return;
    const QString path = model_->path(model_->selected());
    cb_Vordergrund->setChecked(false);
    applyAlwaysOnTop(false);
    player_->stop();
    QAction* cdMenu = entry(this, "AudioCD_konvertieren");
    QAction* convertMenu = entry(this, "wavmp3konvertieren1");
    auto enableMenus = [&](bool on) {
        for (QAction* a : {cdMenu, convertMenu})
            if (a && a->isVisible())
                a->setEnabled(on);
    };
    enableMenus(false);
    {
        Tfrm_schneidmodul editor(positions_->db(), path, this);
        // The preview takes the stored equalizer setting like the player does.
        editor.equalizerSettings = [](HSTREAM channel) {
            eq_Channel = channel;
            Equalizer_Einstellungen_laden(channel);
        };
        // Opening failures close only the editor, never the program.
        if (editor.openError().isEmpty())
            editor.exec();
        else
            QMessageBox::critical(this, QString(), editor.openError());
    }
    enableMenus(true);
}
