// What the recording tab shows, as positions in its lists and the texts of the chosen
// entries, so that the dialog around it can store them in the order it needs.
#pragma once

#include <QString>

namespace recording {

struct RecordingChoices {
    int encoderIndex = 0;
    int sampleRateIndex = 5;
    QString sampleRateText;
    bool mp3Vbr = true;
    int mp3BitrateIndex = 9;
    QString mp3BitrateText;
    int mp3QualityIndex = 0;
    bool oggVbr = false;
    int oggBitrateIndex = 9;
    QString oggBitrateText;
    int oggQualityIndex = 0;
    int stereoModeIndex = 1;
    int recordVolume = 60;
    int flacCompression = 4;
    int inputDeviceIndex = -1;
};

} // namespace recording
