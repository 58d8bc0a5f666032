// Sound shaping and display in the main window: the "Equalizer" label and menu entry, the
// effects window, and the spectrum panel fed by the position timer.
#include "app/u_main.h"
#include "app/u_main_adapters.h"
#include "audio/ioroutines.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "playback/PlayControl.h"
#include "playback/StreamOpen.h"
#include "playlist/u_PlaylistView.h"
#include "sound/Effects.h"
#include "sound/SpectrumFeed.h"
#include "sound/u_Effekte.h"
#include "sound/u_Equalizer.h"
#include "sound/u_SpectrumView.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QSlider>
#include <algorithm>

// Reads the stored tempo, builds the spectrum feed and view, and wires the equalizer label, the
// two menu entries and the last-frame refresh; each object is looked up by name and only wired
// when it exists.
void TForm1::wireSound() {
    // A missing key reads as 0 before clamping, and an out-of-range value in the settings file
    // lands on the nearest bound of kTempoMin..kTempoMax.
    tempo =
        std::clamp(iniInt(SettingsKeys::kSettings, SettingsKeys::kTempo, 0), kTempoMin, kTempoMax);
    spectrumFeed_ = std::make_unique<SpectrumFeed>();
    spectrumView_ = new SpectrumView(PB_Spectrum);
    if (auto* label = findChild<QLabel*>(QStringLiteral("lbl_callEqualizer")))
        label->installEventFilter(new ClickFilter(this, [this] { lbl_callEqualizerClick(); }));
    if (auto* a = findChild<QAction*>(QStringLiteral("Equalizer1")))
        connect(a, &QAction::triggered, this, &TForm1::Equalizer1Click);
    if (auto* a = findChild<QAction*>(QStringLiteral("Effekte1")))
        connect(a, &QAction::triggered, this, &TForm1::Effekte1Click);
    // Stopping and pausing show one more frame from the last data.
    auto lastFrame = [this] {
        // showChanges runs only when lastFrame reports that it filled the view's spectrum.
        if (spectrumFeed_->lastFrame(spectrumView_->spectrum()))
            spectrumView_->showChanges();
    };
    connect(player_.get(), &PlayControl::stopped, this, lastFrame);
    connect(player_.get(), &PlayControl::pausedChanged, this, [lastFrame](bool paused) {
        // Only the turn to paused redraws; after resuming, spectrumTick feeds the view again.
        if (paused)
            lastFrame();
    });
}

void TForm1::lbl_callEqualizerClick() {
    // Toggle: a stored 1 turns the equalizer off, and any other value, a missing key included,
    // turns it on.
    const bool on = iniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, 0) != 1;
    showEqualizerState(on);
    setIniInt(SettingsKeys::kSettings, SettingsKeys::kEqualizerActive, on ? 1 : 0);
    CallEqualizer(currentChannel(), player_->converting);
}

void TForm1::Equalizer1Click() {
    // An earlier equalizer window is deleted first, so opening the entry twice leaves one window.
    delete frmEqualizer_;
    auto* w = new TfrmEqualizer(this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Switching the equalizer in this window recolours the label the same way a click on the label
    // does.
    connect(w, &TfrmEqualizer::activeChanged, this, &TForm1::showEqualizerState);
    frmEqualizer_ = w;
    eq_Channel = currentChannel();
    w->show();
}

void TForm1::Effekte1Click() {
    if (!frmEffekte_)
        frmEffekte_ = std::make_unique<Tfrm_Effekte>([] { return currentChannel(); });
    const QRect main = geometry();
    // Centres the dialog: the main window's centre minus the dialog's own centre gives its
    // top-left corner.
    frmEffekte_->move(main.center() - frmEffekte_->rect().center());
    frmEffekte_->exec();
}

void TForm1::ShowSpectrumPanel() {
    if (!spectrumView_)
        return;
    // The old display goes on both paths; unchecked, the panel collapses to zero height and
    // nothing new is created.
    spectrumView_->release();
    if (cb_Spectrum->isChecked()) {
        Pnl_Spectrum->setFixedHeight(60);
        spectrumView_->create(slVolumeOut->maximum() - 5);
    } else {
        Pnl_Spectrum->setFixedHeight(0);
    }
}

void TForm1::spectrumTick() {
    if (isRecording())
        return; // the recording feeds the spectrum while it runs
    // The view redraws only when the feed reports that it changed the spectrum.
    if (spectrumFeed_->tick(currentChannel(), spectrumView_->spectrum()))
        spectrumView_->showChanges();
}
