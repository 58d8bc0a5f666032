// Conversion of the ticked rows from the menu: the batch runs with the window alive, the
// transport and list are disabled meanwhile, and Stop ends it after the current title.
#include "app/u_main.h"
#include "conversion/BatchJobs.h"
#include "conversion/FileConverter.h"
#include "conversion/PlaylistRows.h"
#include "conversion/u_conversion.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/PlaylistModel.h"
#include "playlist/u_OpenFolder.h"
#include "playlist/u_PlaylistView.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

void TForm1::wireConversion() {
    converter_ = std::make_unique<FileConverter>();
    converter_->outputRate = QString::number(freq);
    converter_->ui.runningChanged = [this](bool running) {
        player_->converting = running;
        if (running)
            disable_Buttons();
        else
            enable_Buttons();
    };
    converter_->ui.finished = [this](int firstRow, const QString& text) {
        selectAndCentre(firstRow);
        ShowLauftext(text, true);
    };
    attachConversionWindows(*converter_, this, [](const QString& file) {
        const QFileInfo fi(file);
        switchToFile(fi.fileName(), fi.absolutePath() + QLatin1Char('/'));
    });

    auto* menu = findChild<QMenu*>(QStringLiteral("wavmp3konvertieren1"));
    for (QAction* a : menu->actions()) {
        const QString ext = QLatin1Char('.') + a->text().trimmed();
        connect(a, &QAction::triggered, this, [this, ext] {
            if (converter_->converting())
                return;
            PlaylistRows rows(*model_);
            converter_->jobs = parallelJobs();
            converter_->f_convert(ext, rows);
        });
    }
    // Stop ends a running batch after its current title.
    connect(spdbtn_stop, &QToolButton::clicked, this, [this] {
        if (converter_->converting())
            converter_->requestCancel();
    });
    connect(findChild<QAction*>(QStringLiteral("ffmpegversion1")), &QAction::triggered, this,
            [] { showFfmpegVersion(); });
}
