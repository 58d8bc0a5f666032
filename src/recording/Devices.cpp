// Device lists over the PulseAudio client library (PipeWire desktops answer it too).
#include "recording/Devices.h"

#include "audio/bass.h"

#ifdef VASKELO_HAVE_PULSE
#include <pulse/pulseaudio.h>
#endif

namespace recording {

#ifdef VASKELO_HAVE_PULSE
namespace {

// State of one query, handed as user data to every callback. pending starts at -1 so the wait loop
// keeps running until the context is ready and sets it to 3.
struct Query {
    DeviceLists lists;
    QString defaultSink;
    int pending = 0;
    bool failed = false;
};

// Sink and source descriptions carry the same fields under the same names.
template <typename Info> PulseDevice describe(const Info* info) {
    PulseDevice d;
    d.name = QString::fromUtf8(info->name);
    d.description = QString::fromUtf8(info->description ? info->description : info->name);
    d.rate = int(info->sample_spec.rate);
    d.channels = int(info->sample_spec.channels);
    return d;
}

void onSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* q = static_cast<Query*>(user);
    // Each list callback fires once more with eol set after its last entry (or on error); only
    // then is that list counted as answered.
    if (eol || !info) {
        --q->pending;
        return;
    }
    q->lists.outputs.push_back(describe(info));
}

void onSource(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* q = static_cast<Query*>(user);
    if (eol || !info) {
        --q->pending;
        return;
    }
    // Only monitors carry a playback mix; microphones are not what this program records.
    if (info->monitor_of_sink == PA_INVALID_INDEX)
        return;
    PulseDevice d = describe(info);
    d.monitorOf = QString::fromUtf8(info->monitor_of_sink_name ? info->monitor_of_sink_name : "");
    q->lists.loopbacks.push_back(d);
}

void onServer(pa_context*, const pa_server_info* info, void* user) {
    auto* q = static_cast<Query*>(user);
    if (info && info->default_sink_name)
        q->defaultSink = QString::fromUtf8(info->default_sink_name);
    --q->pending;
}

void onState(pa_context* c, void* user) {
    auto* q = static_cast<Query*>(user);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        // Three requests go out at once and each decrements pending when done; pending reaching 0
        // ends the loop in queryDevices.
        q->pending = 3;
        pa_operation_unref(pa_context_get_server_info(c, onServer, q));
        pa_operation_unref(pa_context_get_sink_info_list(c, onSink, q));
        pa_operation_unref(pa_context_get_source_info_list(c, onSource, q));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        q->failed = true;
        break;
    default:
        break;
    }
}

} // namespace

DeviceLists queryDevices() {
    Query q;
    q.pending = -1;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "Vaskelo");
    pa_context_set_state_callback(ctx, onState, &q);
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // Bounded: a server that stops answering must not hang the caller.
        for (int i = 0; i < 2000 && q.pending != 0 && !q.failed; ++i)
            pa_mainloop_iterate(loop, 1, nullptr);
    } else {
        q.failed = true;
    }
    // Cleared before disconnecting: the disconnect moves the context to terminated, and onState
    // would then mark an answered query as failed.
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    pa_mainloop_free(loop);
    // A timeout leaves pending above 0 (or at -1 when the context never got ready), so a partial
    // answer is dropped and serverReached stays false.
    if (q.failed || q.pending != 0)
        return {};
    q.lists.serverReached = true;
    for (PulseDevice& d : q.lists.outputs)
        d.isDefault = d.name == q.defaultSink;
    for (PulseDevice& d : q.lists.loopbacks)
        d.isDefault = !d.monitorOf.isEmpty() && d.monitorOf == q.defaultSink;
    return q.lists;
}

#else

DeviceLists queryDevices() {
    return {};
}

#endif

// With a name, the first loopback of exactly that name; without one, the first marked default,
// else the first loopback. The pointer points into lists and is valid only as long as lists is.
const PulseDevice* findLoopback(const DeviceLists& lists, const QString& name) {
    for (const PulseDevice& d : lists.loopbacks)
        if (name.isEmpty() ? d.isDefault : d.name == name)
            return &d;
    if (name.isEmpty() && !lists.loopbacks.empty())
        return &lists.loopbacks.front();
    return nullptr;
}

QStringList outputDeviceEntries() {
    QStringList entries;
    BASS_DEVICEINFO info{};
    BASS_GetDeviceInfo(0, &info); // device 0's query refreshes the list
    // Numbering starts at 1, so device n lands at index n - 1; the loop stops at the first number
    // BASS_GetDeviceInfo rejects.
    for (DWORD n = 1; BASS_GetDeviceInfo(n, &info); ++n) {
        QString text = QString::fromUtf8(info.name);
        if (info.flags & BASS_DEVICE_ENABLED)
            text += QStringLiteral(" enabled");
        if (info.flags & BASS_DEVICE_DEFAULT)
            text += QStringLiteral(" default");
        entries << text;
    }
    return entries;
}

// storedDevice counts from 1 like the devices: a stored 2 selects index 1. A stored 0 or a number
// past the list falls back to the first entry containing "default", which can also match a device
// whose name holds that word.
int outputEntryToSelect(const QStringList& entries, int storedDevice) {
    const int pos = storedDevice - 1;
    if (pos >= 0 && pos < entries.size())
        return pos;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].contains(QLatin1String("default")))
            return i;
    return -1;
}

} // namespace recording
