// The recording tab of the settings dialog: encoder and its options, the loopback source with
// its level meter, the output device and the recording level. load() fills it from the
// settings, save() writes them back; the dialog that embeds it owns neither more nor less.
#pragma once

#include "recording/Capture.h"
#include "recording/Devices.h"
#include "recording/RecordingChoices.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

class RecordingTab : public QWidget {
    Q_OBJECT
public:
    explicit RecordingTab(QWidget* parent = nullptr);
    ~RecordingTab() override;

    // Fills the lists, reads the settings and starts the level meter on the chosen source.
    void load();
    // Writes the tab's choices to the settings.
    void save();
    // The tab's choices without writing them.
    recording::RecordingChoices choices() const;

    // For the window's tests.
    QComboBox* encoderList() const { return cb_encoder; }
    QComboBox* stereoModeList() const { return cb_stereoMode; }
    QComboBox* inputList() const { return cb_inputDevice; }
    QComboBox* outputList() const { return cb_output; }
    QLabel* hint() const { return lbl_Hinweis; }
    QProgressBar* meter() const { return Gauge1; }
    QSlider* levelSlider() const { return RecordVolume; }

signals:
    // The chosen encoder can record (its program exists); the main window greys its button.
    void recordingPossible(bool possible);
    // The user chose another output device (audio-layer device number).
    void outputDeviceChosen(int device);

private:
    void enumEngineDevices();
    void enumAudioDevices();
    void cb_inputDeviceChange();
    void cb_encoderChange();
    void cb_stereoModeChange();
    void applyVbr(QCheckBox* box, QComboBox* bitrates, QComboBox* qualities, const QString& key);
    bool SwitchToDevice(const recording::PulseDevice& device);
    void Timer1Timer();
    void openMixer(int tab);

    recording::DeviceLists devices_;
    recording::Capture meterCapture_;
    double inlevel_ = 0;
    bool loading_ = false;

    QComboBox* cb_encoder = nullptr;
    QGroupBox* GroupBox_MP3 = nullptr;
    QCheckBox* chkBox_VBR_MP3 = nullptr;
    QComboBox* cb_CBR_MP3 = nullptr;
    QComboBox* cb_vbrQuality_Mp3 = nullptr;
    QGroupBox* GroupBox_OGG = nullptr;
    QCheckBox* chkBox_VBR_Ogg = nullptr;
    QComboBox* cb_CBR_Ogg = nullptr;
    QComboBox* cb_vbrQuality_Ogg = nullptr;
    QComboBox* cb_FlacCompression = nullptr;
    QComboBox* cb_stereoMode = nullptr;
    QComboBox* cb_samplesRate = nullptr;
    QComboBox* cb_inputDevice = nullptr;
    QPushButton* btn_mmsys = nullptr;
    QSlider* RecordVolume = nullptr;
    QSpinBox* ed_RecordVolume = nullptr;
    QLabel* lbl_Volume = nullptr;
    QPushButton* btn_aktualisieren = nullptr;
    QComboBox* cb_output = nullptr;
    QPushButton* btn_mmsys2 = nullptr;
    QLabel* lbl_Hinweis = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QTimer* Timer1 = nullptr;
};
