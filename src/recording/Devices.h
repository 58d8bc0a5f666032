// The sound server's devices: outputs (sinks) and their loopback sources (the monitors that
// carry each output's playback mix), and the output list of the audio layer as shown to the user.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace recording {

struct PulseDevice {
    QString name;        // server name, e.g. "vsink" or "vsink.monitor"
    QString description; // what the user reads
    int rate = 0;
    int channels = 0;
    bool isDefault = false;
    QString monitorOf; // loopback sources: the output whose mix they carry
};

struct DeviceLists {
    bool serverReached = false;
    std::vector<PulseDevice> outputs;
    std::vector<PulseDevice> loopbacks;
};

// Asks the server; serverReached is false when none answers (or PulseAudio is not built).
DeviceLists queryDevices();

// The loopback source to record: the named one, or with an empty name the monitor of the
// default output (else the first loopback). Null when there is none.
const PulseDevice* findLoopback(const DeviceLists& lists, const QString& name);

// The output list of the audio layer (devices 1, 2, ...), each name followed by " enabled"
// and " default" as the device's flags say.
QStringList outputDeviceEntries();

// The entry to select for the stored output device: position outputdevice - 1 when it exists,
// else the first entry containing "default"; -1 when none.
int outputEntryToSelect(const QStringList& entries, int storedDevice);

} // namespace recording
