/*
 * Builds the recording settings tab, fills its lists from the encoders found and the sound
 * server's devices, loads and saves its choices through the settings file, and hands them to the
 * dialog as RecordingChoices. Choosing a loopback source stops the level meter and opens it on
 * that source; Timer1 then moves the gauge every 30 ms. The load flag keeps applyVbr from
 * overwriting the bitrates just read, so load must finish reading every value before it clears the
 * flag and starts the meter.
 */
#include "recording/u_RecordingTab.h"

#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "recording/EncoderCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

using namespace recording;
using namespace SettingsKeys;

namespace {

// Positions are shared: the Ogg list only appends "400", so position 9 is "160" in both lists, the
// fallback position used when reading the settings.
const QStringList kBitrates = {"32",  "40",  "48",  "56",  "64",  "80",  "96",
                               "112", "128", "160", "192", "224", "256", "320"};

QComboBox* list(QWidget* parent, const QStringList& entries) {
    auto* c = new QComboBox(parent);
    c->addItems(entries);
    return c;
}

// Needs from <= to, since the first and last entries get the captions. Example: (-1, 10) gives 12
// entries with "-1 (lowest)" at position 0, so position 11 is quality 10, one less than the
// position.
QStringList numbered(int from, int to, const QString& first, const QString& last) {
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QString::number(i);
    l.first() += QLatin1Char(' ') + first;
    l.last() += QLatin1Char(' ') + last;
    return l;
}

} // namespace

RecordingTab::RecordingTab(QWidget* parent) : QWidget(parent) {
    cb_encoder = new QComboBox(this);
    GroupBox_MP3 = new QGroupBox(tx(Tx::Mp3Group), this);
    chkBox_VBR_MP3 = new QCheckBox(tx(Tx::Mp3EnableVbr), GroupBox_MP3);
    cb_CBR_MP3 = list(GroupBox_MP3, kBitrates);
    cb_vbrQuality_Mp3 =
        list(GroupBox_MP3, numbered(0, 9, QStringLiteral("(highest)"), QStringLiteral("(lowest)")));
    GroupBox_OGG = new QGroupBox(tx(Tx::OggVorbisGroup), this);
    chkBox_VBR_Ogg = new QCheckBox(tx(Tx::OggEnableVbr), GroupBox_OGG);
    cb_CBR_Ogg = list(GroupBox_OGG, kBitrates + QStringList{QStringLiteral("400")});
    cb_vbrQuality_Ogg = list(
        GroupBox_OGG, numbered(-1, 10, QStringLiteral("(lowest)"), QStringLiteral("(highest)")));
    QStringList flac = numbered(0, 8, QStringLiteral("(highest)"), QStringLiteral("(lowest)"));
    // Position 4 holds "4", the level marked as the default and loaded when none is stored.
    flac[4] += QStringLiteral(" (default)");
    cb_FlacCompression = list(this, flac);
    cb_stereoMode = list(this, {QStringLiteral("Mono"), QStringLiteral("Stereo"),
                                QStringLiteral("Joint Stereo"), QStringLiteral("Dual Channel")});
    cb_samplesRate = list(this, {"8000", "11025", "16000", "22050", "32000", "44100", "48000"});
    cb_inputDevice = new QComboBox(this);
    btn_mmsys = new QPushButton(tx(Tx::OpenMixerInputs), this);
    RecordVolume = new QSlider(Qt::Horizontal, this);
    RecordVolume->setRange(0, 100);
    ed_RecordVolume = new QSpinBox(this);
    ed_RecordVolume->setRange(0, 100);
    lbl_Volume = new QLabel(tx(Tx::RecordingVolume), this);
    btn_aktualisieren = new QPushButton(tx(Tx::RefreshDevices), this);
    cb_output = new QComboBox(this);
    btn_mmsys2 = new QPushButton(tx(Tx::OpenMixerOutputs), this);
    lbl_Hinweis = new QLabel(this);
    Gauge1 = new QProgressBar(this);
    Gauge1->setOrientation(Qt::Vertical);
    Gauge1->setRange(0, 100);
    Gauge1->setTextVisible(false);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: aqua; }"));
    Timer1 = new QTimer(this);
    // The 30 ms interval is the step meterStep's falloff is measured in.
    Timer1->setInterval(30);

    auto* mp3 = new QGridLayout(GroupBox_MP3);
    mp3->addWidget(chkBox_VBR_MP3, 0, 0, 1, 2);
    mp3->addWidget(new QLabel(tx(Tx::CbrBitrate), GroupBox_MP3), 1, 0);
    mp3->addWidget(cb_CBR_MP3, 1, 1);
    mp3->addWidget(new QLabel(tx(Tx::Mp3VbrQuality), GroupBox_MP3), 2, 0);
    mp3->addWidget(cb_vbrQuality_Mp3, 2, 1);
    auto* ogg = new QGridLayout(GroupBox_OGG);
    ogg->addWidget(chkBox_VBR_Ogg, 0, 0, 1, 2);
    ogg->addWidget(new QLabel(tx(Tx::AverageBitrate), GroupBox_OGG), 1, 0);
    ogg->addWidget(cb_CBR_Ogg, 1, 1);
    ogg->addWidget(new QLabel(tx(Tx::OggVbrQuality), GroupBox_OGG), 2, 0);
    ogg->addWidget(cb_vbrQuality_Ogg, 2, 1);

    // Column 0 holds captions, column 1 controls, column 2 an optional button. The MP3 and Ogg
    // groups share one row, spanning columns 0–1 and 2–3, so that row is advanced by hand.
    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](Tx caption, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(tx(caption), this), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    addRow(Tx::EncoderSelection, cb_encoder);
    grid->addWidget(GroupBox_MP3, row, 0, 1, 2);
    grid->addWidget(GroupBox_OGG, row++, 2, 1, 2);
    addRow(Tx::FlacQuality, cb_FlacCompression);
    addRow(Tx::StereoMode, cb_stereoMode);
    addRow(Tx::SampleRate, cb_samplesRate);
    addRow(Tx::AudioInput, cb_inputDevice, btn_mmsys);
    auto* level = new QHBoxLayout;
    level->addWidget(RecordVolume);
    level->addWidget(ed_RecordVolume);
    grid->addWidget(lbl_Volume, row, 0);
    grid->addLayout(level, row++, 1);
    addRow(Tx::OutputDevice, cb_output, btn_mmsys2);
    grid->addWidget(btn_aktualisieren, row++, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addWidget(Gauge1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(lbl_Hinweis);

    // The level controls move together; the level itself is stored on save.
    connect(RecordVolume, &QSlider::valueChanged, ed_RecordVolume, &QSpinBox::setValue);
    // No endless echo: setting an equal value emits no valueChanged.
    connect(ed_RecordVolume, qOverload<int>(&QSpinBox::valueChanged), RecordVolume,
            &QSlider::setValue);
    // activated fires only on a user's choice, not on setCurrentIndex, so load calls these
    // handlers itself.
    connect(cb_encoder, qOverload<int>(&QComboBox::activated), this,
            [this] { cb_encoderChange(); });
    connect(cb_stereoMode, qOverload<int>(&QComboBox::activated), this,
            [this] { cb_stereoModeChange(); });
    connect(cb_inputDevice, qOverload<int>(&QComboBox::activated), this,
            [this] { cb_inputDeviceChange(); });
    // The stored output device is counted from 1, as save writes it.
    connect(cb_output, qOverload<int>(&QComboBox::activated), this,
            [this](int pos) { emit outputDeviceChosen(pos + 1); });
    connect(chkBox_VBR_MP3, &QCheckBox::clicked, this,
            [this] { applyVbr(chkBox_VBR_MP3, cb_CBR_MP3, cb_vbrQuality_Mp3, kMp3BitrateIndex); });
    connect(chkBox_VBR_Ogg, &QCheckBox::clicked, this,
            [this] { applyVbr(chkBox_VBR_Ogg, cb_CBR_Ogg, cb_vbrQuality_Ogg, kOggBitrateIndex); });
    // Re-reading the devices can change what is selected, so the meter is restarted on the new
    // selection.
    connect(btn_aktualisieren, &QPushButton::clicked, this, [this] {
        enumAudioDevices();
        cb_inputDeviceChange();
    });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The system's volume control, when one is installed; its tab 2 lists what records,
    // tab 3 the outputs.
    const bool mixer = !QStandardPaths::findExecutable(QStringLiteral("pavucontrol")).isEmpty();
    btn_mmsys->setVisible(mixer);
    btn_mmsys2->setVisible(mixer);
    connect(btn_mmsys, &QPushButton::clicked, this, [this] { openMixer(2); });
    connect(btn_mmsys2, &QPushButton::clicked, this, [this] { openMixer(3); });
}

// The timer stops first so no tick reads a capture that is shutting down.
RecordingTab::~RecordingTab() {
    Timer1->stop();
    meterCapture_.stop();
}

// The encoder list is filled before its stored position is applied. A position outside it falls
// back to 0 (MP3), and cb_encoderChange may still move a missing encoder to WAV.
void RecordingTab::load() {
    loading_ = true;
    enumEngineDevices();
    const int e = iniInt(kSettings, kEncoderIndex, 0);
    cb_encoder->setCurrentIndex(e >= 0 && e < cb_encoder->count() ? e : 0);
    chkBox_VBR_MP3->setChecked(iniInt(kSettings, kVbrMp3Enabled, 1) == 1);
    cb_vbrQuality_Mp3->setCurrentIndex(iniInt(kSettings, kMp3QualityIndex, 0));
    cb_CBR_MP3->setCurrentIndex(iniInt(kSettings, kMp3BitrateIndex, 9));
    chkBox_VBR_Ogg->setChecked(iniInt(kSettings, kVbrOggEnabled, 0) == 1);
    cb_vbrQuality_Ogg->setCurrentIndex(iniInt(kSettings, kOggQualityIndex, 11));
    cb_CBR_Ogg->setCurrentIndex(iniInt(kSettings, kOggBitrateIndex, 9));
    cb_FlacCompression->setCurrentIndex(iniInt(kSettings, kFlacCompression, 4));
    cb_stereoMode->setCurrentIndex(iniInt(kSettings, kStereoModeIndex, 1));
    cb_samplesRate->setCurrentIndex(iniInt(kSettings, kSampleRateIndex, 6));
    // Also sets the spin box through the connection.
    RecordVolume->setValue(iniInt(kSettings, kRecordVolume, 60));
    lbl_Hinweis->clear();
    // The device lists come before cb_encoderChange, and the meter starts only after loading_ is
    // cleared.
    enumAudioDevices();
    cb_encoderChange();
    loading_ = false;
    cb_inputDeviceChange();
}

// The MP3 bitrate is stored both as a position and as a number, the Ogg bitrate as a position and
// as text. The input device is not stored here because its position is written as soon as it is
// chosen.
void RecordingTab::save() {
    setIniInt(kSettings, kEncoderIndex, cb_encoder->currentIndex());
    setIniInt(kSettings, kVbrMp3Enabled, chkBox_VBR_MP3->isChecked() ? 1 : 0);
    setIniInt(kSettings, kMp3QualityIndex, cb_vbrQuality_Mp3->currentIndex());
    setIniInt(kSettings, kMp3BitrateIndex, cb_CBR_MP3->currentIndex());
    setIniInt(kSettings, kMp3Bitrate, cb_CBR_MP3->currentText().toInt());
    setIniInt(kSettings, kVbrOggEnabled, chkBox_VBR_Ogg->isChecked() ? 1 : 0);
    setIniInt(kSettings, kOggQualityIndex, cb_vbrQuality_Ogg->currentIndex());
    setIniInt(kSettings, kOggBitrateIndex, cb_CBR_Ogg->currentIndex());
    setIniString(kSettings, kOggBitrate, cb_CBR_Ogg->currentText());
    setIniInt(kSettings, kFlacCompression, cb_FlacCompression->currentIndex());
    setIniInt(kSettings, kStereoModeIndex, cb_stereoMode->currentIndex());
    setIniInt(kSettings, kSampleRateIndex, cb_samplesRate->currentIndex());
    setIniInt(kSettings, kRecordVolume, RecordVolume->value());
    // With nothing selected, currentIndex is -1 and the stored output stays as it was.
    if (cb_output->currentIndex() >= 0)
        setIniInt(kSettings, kOutputDevice, cb_output->currentIndex() + 1);
}

// A snapshot of the controls as they stand, saved or not.
RecordingChoices RecordingTab::choices() const {
    RecordingChoices c;
    c.encoderIndex = cb_encoder->currentIndex();
    c.sampleRateIndex = cb_samplesRate->currentIndex();
    c.sampleRateText = cb_samplesRate->currentText();
    c.mp3Vbr = chkBox_VBR_MP3->isChecked();
    c.mp3BitrateIndex = cb_CBR_MP3->currentIndex();
    c.mp3BitrateText = cb_CBR_MP3->currentText();
    c.mp3QualityIndex = cb_vbrQuality_Mp3->currentIndex();
    c.oggVbr = chkBox_VBR_Ogg->isChecked();
    c.oggBitrateIndex = cb_CBR_Ogg->currentIndex();
    c.oggBitrateText = cb_CBR_Ogg->currentText();
    c.oggQualityIndex = cb_vbrQuality_Ogg->currentIndex();
    c.stereoModeIndex = cb_stereoMode->currentIndex();
    c.recordVolume = RecordVolume->value();
    c.flacCompression = cb_FlacCompression->currentIndex();
    c.inputDeviceIndex = cb_inputDevice->currentIndex();
    return c;
}

// Entries follow the Encoder order, so position i is Encoder(i). A missing encoder keeps its place
// with a prefix, which keeps stored positions meaningful.
void RecordingTab::enumEngineDevices() {
    cb_encoder->clear();
    const Tx names[] = {Tx::Mp3EncoderEntry, Tx::OggEncoderEntry, Tx::WavEncoderEntry,
                        Tx::FlacEncoderEntry};
    for (int i = 0; i < 4; ++i) {
        const QString name = tx(names[i]);
        cb_encoder->addItem(encoderPresent(Encoder(i)) ? name
                                                       : tx(Tx::EncoderNotFoundPrefix) + name);
    }
}

// Both lists are rebuilt from the server each time; devices_ keeps the loopbacks so that list
// positions map to devices_.loopbacks.
void RecordingTab::enumAudioDevices() {
    cb_output->clear();
    const QStringList outputs = outputDeviceEntries();
    cb_output->addItems(outputs);
    cb_output->setCurrentIndex(outputEntryToSelect(outputs, iniInt(kSettings, kOutputDevice, 0)));

    cb_inputDevice->clear();
    devices_ = queryDevices();
    for (const PulseDevice& d : devices_.loopbacks)
        cb_inputDevice->addItem(d.description, d.name);
    const int stored = iniInt(kSettings, kInputDeviceIndex, 0);
    // A stored position beyond the list selects nothing.
    cb_inputDevice->setCurrentIndex(stored >= 0 && stored < cb_inputDevice->count() ? stored : -1);
    // Without a loopback source there is no level to set.
    const bool any = cb_inputDevice->count() > 0;
    for (QWidget* w : {static_cast<QWidget*>(RecordVolume), static_cast<QWidget*>(ed_RecordVolume),
                       static_cast<QWidget*>(lbl_Volume)})
        w->setVisible(any);
}

// The meter is stopped and the gauge zeroed first, so an empty choice or a failed switch leaves
// the gauge at 0.
void RecordingTab::cb_inputDeviceChange() {
    Timer1->stop();
    meterCapture_.stop();
    inlevel_ = 0;
    Gauge1->setValue(0);
    const int pos = cb_inputDevice->currentIndex();
    if (pos < 0 || size_t(pos) >= devices_.loopbacks.size())
        return;
    // The position is stored at once, as the choice is made.
    setIniInt(kSettings, kInputDeviceIndex, pos);
    if (!SwitchToDevice(devices_.loopbacks[size_t(pos)]))
        QMessageBox::information(this, QString(), txLines(Tx::DeviceChangeFailed));
}

// Falls back to 44100 Hz and two channels when the device reports none. The capture runs without a
// block callback; only its peak is read, by Timer1Timer.
bool RecordingTab::SwitchToDevice(const PulseDevice& device) {
    QString error;
    if (!meterCapture_.open(device.name, device.rate > 0 ? device.rate : 44100,
                            device.channels >= 1 ? device.channels : 2, &error))
        return false;
    meterCapture_.start({});
    Timer1->start();
    return true;
}

// Example: shown 0.5 with a new peak of 0.2 gives 0.4, while a peak of 0.7 jumps straight to 0.7;
// ×100 fits the gauge's 0–100 range.
void RecordingTab::Timer1Timer() {
    inlevel_ = meterStep(inlevel_, meterCapture_.takePeak());
    Gauge1->setValue(int(std::lround(inlevel_ * 100)));
}

void RecordingTab::cb_encoderChange() {
    int index = cb_encoder->currentIndex();
    // An entry carrying the not-found prefix cannot record, so the choice moves to WAV, which
    // needs no program.
    if (cb_encoder->currentText().startsWith(tx(Tx::EncoderNotFoundPrefix).trimmed())) {
        index = int(Encoder::Wav);
        cb_encoder->setCurrentIndex(index);
    }
    const bool mp3 = index == int(Encoder::Mp3);
    const bool ogg = index == int(Encoder::Ogg);
    GroupBox_MP3->setEnabled(mp3);
    GroupBox_OGG->setEnabled(ogg);
    // Only the active group's controls are set; the other group is disabled.
    if (mp3)
        applyVbr(chkBox_VBR_MP3, cb_CBR_MP3, cb_vbrQuality_Mp3, kMp3BitrateIndex);
    if (ogg)
        applyVbr(chkBox_VBR_Ogg, cb_CBR_Ogg, cb_vbrQuality_Ogg, kOggBitrateIndex);
    cb_FlacCompression->setEnabled(index == int(Encoder::Flac));
    // The stereo check runs after the encoder change because WAV and FLAC limit the modes.
    cb_stereoModeChange();
    // Tells the dialog whether the chosen encoder can record.
    emit recordingPossible(encoderPresent(Encoder(index)));
}

// Enables the quality list when VBR is ticked and the bitrate list otherwise. Outside load, the
// bitrate list returns to its stored position (fallback 9, "160"), dropping an unsaved bitrate
// choice.
void RecordingTab::applyVbr(QCheckBox* box, QComboBox* bitrates, QComboBox* qualities,
                            const QString& key) {
    qualities->setEnabled(box->isChecked());
    bitrates->setEnabled(!box->isChecked());
    if (!loading_)
        bitrates->setCurrentIndex(iniInt(kSettings, key, 9));
}

void RecordingTab::cb_stereoModeChange() {
    lbl_Hinweis->clear();
    const int e = cb_encoder->currentIndex();
    // Modes above Stereo are refused for WAV and FLAC. Example: Joint Stereo (2) with FLAC shows
    // the hint and falls back to Stereo (1).
    if (cb_stereoMode->currentIndex() > 1 && (e == int(Encoder::Wav) || e == int(Encoder::Flac))) {
        lbl_Hinweis->setText(cb_stereoMode->currentText() + tx(Tx::NotSupportedByWave));
        cb_stereoMode->setCurrentIndex(1);
    }
}

void RecordingTab::openMixer(int tab) {
    // Started detached, so the mixer runs on its own; the tab number picks the page it opens on.
    QProcess::startDetached(QStringLiteral("pavucontrol"), {QStringLiteral("--tab=%1").arg(tab)});
}
