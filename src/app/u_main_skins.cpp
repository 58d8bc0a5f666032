// The main window's part in the styles: the stored style at start-up (with the message about a
// broken one once the window stands) and the "Skin auswählen" command.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playlist/PlaylistModel.h"
#include "playlist/u_PlaylistView.h"
#include "skins/SkinCatalog.h"
#include "skins/u_Styles.h"
#include "widgets/u_MyMessageBox.h"
#include "widgets/u_SkinApply.h"
#include "widgets/u_SkinPicker.h"
#include "widgets/u_SkinPreview.h"

#include <QAction>
#include <QSlider>
#include <QTimer>

void TForm1::applyStartSkin() {
    // An empty choice becomes the default and is written back; a broken style stays chosen,
    // so that mending its file brings it back at the next start.
    const QString skin = skins::storedSkin();
    setIniString(SettingsKeys::kSettings, SettingsKeys::kSkin, skin);
    const QString message = applySkin(skin);
    if (message.isEmpty())
        return;
    // Told once the window is on screen; the start itself does not wait for an answer.
    connect(
        this, &TForm1::firstPaintDone, this,
        [message] {
            QTimer::singleShot(0, [message] {
                MyShowMessage(message, 0, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
            });
        },
        Qt::SingleShotConnection);
}

void TForm1::wireSkins() {
    if (auto* a = findChild<QAction*>(QStringLiteral("Skinauswhlen1")))
        connect(a, &QAction::triggered, this, &TForm1::ac_SkinAuswaehlenExecute);
}

void TForm1::ac_SkinAuswaehlenExecute() {
    Tfrm_Styles dialog(this);
    SkinPreview* preview = dialog.picker()->preview();
    preview->setVolume(slVolumeOut ? slVolumeOut->value() : 0);
    QStringList titles;
    for (int i = 0; i < model_->rowCount(); ++i)
        titles << model_->row(i).name;
    preview->setPlaylistTitles(titles);
    dialog.move(geometry().center() - dialog.rect().center());
    dialog.exec();
    if (ListView->isVisible())
        ListView->setFocus();
}
