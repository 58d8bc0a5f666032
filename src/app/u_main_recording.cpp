// Recording in the main window: the record buttons and tray entry, the status bar while a
// recording runs, Stop ending it, and the recording options in a dialog of their own.
#include "app/u_main.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "cutmodule/u_schneidmodul.h"
#include "playback/PlayControl.h"
#include "playlist/u_PlaylistView.h"
#include "recording/Devices.h"
#include "recording/Recorder.h"
#include "sound/SpectrumFeed.h"
#include "sound/u_SpectrumView.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <array>

using namespace SettingsKeys;

void TForm1::wireRecording() {
    recorder_ = std::make_unique<recording::Recorder>();
    recTimer_ = new QTimer(this);
    recTimer_->setInterval(30);
    connect(recTimer_, &QTimer::timeout, this, &TForm1::recordingTick);
    if (auto* b = findChild<QToolButton*>(QStringLiteral("btn_Aufnahme")))
        connect(b, &QToolButton::clicked, this, &TForm1::stereomix_Aufnahme_start);
    if (auto* a = findChild<QAction*>(QStringLiteral("Aufnahme1")))
        connect(a, &QAction::triggered, this, [this, a] {
            // The tray entry starts a recording, or ends the one that runs.
            if (recorder_->isRecording())
                stopRecording();
            else
                stereomix_Aufnahme_start();
            a->setChecked(recorder_->isRecording());
        });
    if (auto* b = findChild<QToolButton*>(QStringLiteral("btn_AufnahmeOptionen")))
        connect(b, &QToolButton::clicked, this, &TForm1::BtnAufnahmeOptionen_enabledClick);
    connect(spdbtn_stop, &QToolButton::clicked, this, &TForm1::stopRecording);
}

bool TForm1::isRecording() const {
    return recorder_ && recorder_->isRecording();
}

void TForm1::stereomix_Aufnahme_start() {
    if (recorder_->isRecording() || player_->converting)
        return;
    // The cut editor is modal, but the tray entry still reaches us while it is open.
    if (findChild<Tfrm_schneidmodul*>()) {
        QMessageBox::information(this, QString(), tx(Tx::CutModuleStillActive));
        return;
    }
    recording::RecordRequest request;
    request.options = recording::readEncoderOptions();
    request.folder = iniString(kDirectories, kRecordDirectory, RecordDirectory);
    request.levelPercent = iniInt(kSettings, kRecordVolume, 100);
    // The stored choice is a position in the list of loopback sources.
    const recording::DeviceLists devices = recording::queryDevices();
    const int pos = iniInt(kSettings, kInputDeviceIndex, 0);
    if (pos >= 0 && size_t(pos) < devices.loopbacks.size())
        request.source = devices.loopbacks[size_t(pos)].name;
    QString error;
    if (!recorder_->start(request, &error)) {
        QMessageBox::information(this, QString(), error);
        return;
    }
    recordStart_.start();
    savedBitrateText_ = statusPanels_[2]->text();
    statusPanels_[2]->setText(recording::encoderName(recorder_->encoder()));
    statusPanels_[3]->setText(QStringLiteral("  Rec "));
    if (auto* a = findChild<QAction*>(QStringLiteral("Aufnahme1")))
        a->setChecked(true);
    showRecordButtons(false);
    ListView->setEnabled(false);
    recTimer_->start();
}

void TForm1::recordingTick() {
    if (!recorder_->isRecording())
        return;
    if (recorder_->hasFailed()) {
        stopRecording();
        return;
    }
    const qint64 s = recordStart_.elapsed() / 1000;
    statusPanels_[0]->setText(QString::asprintf("%.2d%s%.2d", int(s / 60), ":", int(s % 60)));
    showRecordingLevels();
}

void TForm1::showRecordingLevels() {
    // Gauges and spectrum follow the recording stream, not the playback.
    recording::RecordingMonitor& m = recorder_->monitor();
    if (L_Kanal->isVisible()) {
        const uint32_t level = m.takeLevel();
        L_Kanal->setValue(qMin(int(level & 0xFFFF), 32767));
        R_kanal->setValue(qMin(int(level >> 16), 32767));
    }
    TSpectrum* spectrum = spectrumView_->spectrum();
    if (!spectrum)
        return; // no transform for a spectrum nobody sees
    std::array<float, recording::RecordingMonitor::kFftFrames / 2> magnitudes;
    m.fft(magnitudes.data());
    if (spectrumFeed_->show(magnitudes.data(), magnitudes.size(), spectrum))
        spectrumView_->showChanges();
}

void TForm1::stopRecording() {
    if (!recorder_ || !recorder_->isRecording())
        return; // nothing records: nothing changes
    recTimer_->stop();
    QString error;
    const bool ok = recorder_->stop(&error);
    statusPanels_[2]->setText(savedBitrateText_);
    statusPanels_[3]->clear();
    // Until the playback's next tick: nothing is recorded any more.
    L_Kanal->setValue(0);
    R_kanal->setValue(0);
    if (auto* a = findChild<QAction*>(QStringLiteral("Aufnahme1")))
        a->setChecked(false);
    showRecordButtons(true);
    ListView->setEnabled(true);
    if (!ok)
        QMessageBox::information(this, QString(), error);
}

void TForm1::showRecordButtons(bool idle) {
    for (const char* name : {"btn_Aufnahme", "btn_AufnahmeOptionen"}) {
        auto* on = findChild<QToolButton*>(QLatin1String(name));
        auto* off = findChild<QToolButton*>(QLatin1String(name) + QStringLiteral("Disabled"));
        if (on && off) {
            on->setVisible(idle);
            off->setVisible(!idle);
        }
    }
}

void TForm1::BtnAufnahmeOptionen_enabledClick() {
    if (player_->converting || isRecording())
        return;
    openSettingsDialog(1);
}
