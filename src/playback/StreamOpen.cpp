/*
 * Holds the global playback state, with chan for file titles and CDstream slots chosen by curdrive
 * when AudioCD is set, plus the functions that open titles into it. openTitle frees the earlier
 * channels. It then opens a file as a decoding source through openDecodeStream, wrapped in a tempo
 * stream, or opens a CD track through a hook, and returns the outcome. setconfig and SoundReset
 * initialise the BASS device, and probeFloat sets floatable, which later opening flags include.
 * Messages and the fatal exit go through replaceable handlers, which by default print to stderr
 * and call exit(1).
 */
#include "playback/StreamOpen.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/RegularFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

// The channel of a file title; 0 when none is open.
HSTREAM chan = 0;
// Ten per-drive slots indexed by curdrive; each use in this file checks curdrive against 0 to 9.
DWORD CDstream[10] = {};
int curdrive = 0;
bool AudioCD = false;
DWORD floatable = 0;
// Mix rate used for device initialisation, the float probe and MIDI streams.
DWORD freq = 48000;
int output_device = -1;
int tempo = 0;
QString _filename;

namespace {

MessageSink& messageSink() {
    // Function-local statics, so the defaults exist on first use and setMessageSink can replace
    // them.
    static MessageSink sink = [](const QString& text, const QString& title, MessageIcon) {
        std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    };
    return sink;
}

std::function<void()>& fatalHandler() {
    static std::function<void()> handler = [] { std::exit(1); };
    return handler;
}

void show(const QString& text, const QString& title = QString(),
          MessageIcon icon = MessageIcon::Information) {
    // An empty sink installed by a caller silently drops messages.
    if (messageSink())
        messageSink()(text, title, icon);
}

QString upperExt(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    // For example, "x/song.flac" gives ".FLAC", and a path without a suffix gives an empty string.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

} // namespace

void setMessageSink(MessageSink sink) {
    messageSink() = std::move(sink);
}
void setFatalHandler(std::function<void()> handler) {
    fatalHandler() = std::move(handler);
}

QString missingFileMessage() {
    return tx(Tx::FileMissing);
}

QString cannotPlayMessage(const QString& ext) {
    return txLines(Tx::CannotPlay).arg(ext.toUpper());
}

QString f_verify(int row, const QString& folder, const QString& fileName) {
    // A negative row yields an empty path.
    if (row < 0)
        return {};
    const QString& dir = folder;
    const QString& name = fileName;
    const QString s = dir + name;
    if (s.isEmpty())
        return {};
    // A CD row holds the drive root (a device node or disc image, never a folder) and
    // "TrackNN - title" as its name; the dash is counted inside the name, since the root is
    // not a fixed 3 characters long here.
    QString root = dir;
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // True for any non-empty root that is not a directory, which includes a path that does not
    // exist.
    const bool cdRoot = !root.isEmpty() && !QFileInfo(root).isDir();
    // This is the 1-based position of the first dash, or 0 when the name has none.
    const int dash = name.indexOf(QLatin1Char('-')) + 1;
    // For example, "Track05 - Song" has its dash at index 8, so dash is 9 and left(7) gives
    // "Track05", making the path dir + "Track05.cda".
    if (cdRoot && name.startsWith(QLatin1String("Track")) && dash >= 6 && dash <= 9)
        return dir + name.left(dash - 2) + QStringLiteral(".cda");
    // Otherwise, a path containing both "Track" and ".cda" is cut right after the first ".cda".
    if (s.contains(QLatin1String("Track")) && s.contains(QLatin1String(".cda")))
        return s.left(s.indexOf(QLatin1String(".cda")) + 4);
    return s;
}

bool OggLooksLikeOpus(const QString& file) {
    QFile f(file);
    // An OGG file that cannot be opened falls through to the general loader.
    if (!regularfile::open(f, file))
        return false;
    // Only the first 4096 bytes are searched for both markers.
    const QByteArray head = f.read(4096);
    return head.contains("OggS") && head.contains("OpusHead");
}

HSTREAM SetExtStreamCreate(const QString& file, DWORD flags) {
    const QByteArray name = native(file);
    const void* p = name.constData();
    flags |= BASS_UNICODE;
    const QString ext = upperExt(file);
    // Dispatch is on the upper-cased extension; unknown extensions go to the general BASS loader.
    if (ext == QLatin1String(".WMA"))
        return BASS_WMA_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".MPC"))
        return BASS_MPC_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".TTA"))
        return BASS_TTA_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".APE"))
        return BASS_APE_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".FLAC"))
        return BASS_FLAC_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".AAC"))
        return BASS_AAC_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".MP4"))
        return BASS_MP4_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".ALAC"))
        return BASS_ALAC_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".AC3"))
        return BASS_AC3_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".OPUS"))
        return BASS_OPUS_StreamCreateFile(FALSE, p, 0, 0, flags);
    if (ext == QLatin1String(".OGG") && OggLooksLikeOpus(file))
        return BASS_OPUS_StreamCreateFile(FALSE, p, 0, 0, flags);
    return BASS_StreamCreateFile(FALSE, p, 0, 0, flags);
}

bool isMidiExtension(const QString& path) {
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix();
    const QStringList& table = dattyp();
    // Checks table entries 14 to 17 case-insensitively, bounded by the table's size so a short
    // table is not read past its end.
    for (int i = 14; i <= 17 && i < table.size(); ++i)
        if (ext.compare(table[i], Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

HSTREAM playMidi(const QString& file, DWORD flags) {
    const QByteArray name = native(file);
    return BASS_MIDI_StreamCreateFile(FALSE, name.constData(), 0, 0, flags | BASS_UNICODE, freq);
}

int f_DataType(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    // -1 for a missing path, 0 for a folder, 1 for anything else that exists.
    return info.isDir() ? 0 : 1;
}

HSTREAM openDecodeStream(const QString& path, DWORD extraFlags) {
    if (isMidiExtension(path))
        return playMidi(path, floatable | BASS_STREAM_DECODE | extraFlags);
    HSTREAM source = SetExtStreamCreate(path, floatable | 0x80200000 | extraFlags);
    // When no stream loader accepts the file, the module loader is tried as a decoding source.
    if (!source) {
        // Tracker modules through the module loader, decoding so that they can be wrapped.
        const QByteArray name = native(path);
        source = BASS_MusicLoad(FALSE, name.constData(), 0, 0,
                                floatable | 0x80000204 | BASS_MUSIC_DECODE | extraFlags, 0);
    }
    return source;
}

HSTREAM currentChannel() {
    // The CD slot is used only when AudioCD is set and curdrive is in range; otherwise chan is
    // returned.
    if (AudioCD && curdrive >= 0 && curdrive < 10)
        return CDstream[curdrive];
    return chan;
}

OpenResult openTitle(const QString& path, const OpenHooks& hooks) {
    // _filename is set before any check, so it holds the path even when opening fails.
    _filename = path;
    const QString ext = upperExt(path);
    AudioCD = ext == QLatin1String(".CDA");
    // CD tracks are not checked as files.
    if (!AudioCD && !QFileInfo(path).isFile()) {
        show(missingFileMessage());
        return OpenResult::Missing;
    }

    if (chan) {
        BASS_MusicFree(chan);
        BASS_StreamFree(chan);
        chan = 0;
    }
    // Every slot from 0 to 9 is cleared and passed to releaseCdDrive, empty or not, before
    // anything new opens.
    for (int i = 0; i < 10; ++i) {
        if (CDstream[i]) {
            BASS_MusicFree(CDstream[i]);
            BASS_StreamFree(CDstream[i]);
        }
        CDstream[i] = 0;
        if (hooks.releaseCdDrive)
            hooks.releaseCdDrive(i);
    }
    if (hooks.stopPlayback)
        hooks.stopPlayback();

    const bool midi = isMidiExtension(path);
    if (!AudioCD) {
        // Every file title, MIDI and tracker modules included, is a decoding stream under the
        // tempo wrapper, so stop, pause, seeking, volume and the end test work the same way.
        const HSTREAM source = openDecodeStream(path);
        if (source) {
            chan = BASS_FX_TempoCreate(source, 0x80010004);
            // If the tempo wrapper fails, the source is freed and chan stays 0.
            if (!chan)
                BASS_StreamFree(source);
            else
                BASS_ChannelSetAttribute(chan, BASS_ATTRIB_TEMPO, float(tempo));
        }
        // The tag panel is filled whether or not the file opened.
        if (hooks.fillTagPanel)
            hooks.fillTagPanel();
    } else if (hooks.openCdTrack && curdrive >= 0 && curdrive < 10) {
        CDstream[curdrive] = hooks.openCdTrack(path);
    }

    // The drive is checked only after its track has been opened into the slot.
    if (AudioCD && hooks.cdDriveReady && !hooks.cdDriveReady(curdrive))
        return OpenResult::CdNotReady;
    const HSTREAM channel = currentChannel();
    if (!channel && !midi) {
        show(cannotPlayMessage(ext));
        return OpenResult::CannotPlay;
    }
    if (hooks.applyEqualizer)
        hooks.applyEqualizer(channel);
    return OpenResult::Opened;
}

void setconfig() {
    // Frees any earlier device first, so setconfig can be called again.
    BASS_Free();
    BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
    // The saved device is tried first; on failure the default device (-1) is stored and tried, and
    // a second failure shows an error and calls the fatal handler.
    output_device = iniInt(SettingsKeys::kSettings, SettingsKeys::kOutputDevice, -1);
    if (!BASS_Init(output_device, freq, 0, nullptr, nullptr)) {
        output_device = -1;
        setIniInt(SettingsKeys::kSettings, SettingsKeys::kOutputDevice, -1);
        if (!BASS_Init(output_device, freq, 0, nullptr, nullptr)) {
            show(QStringLiteral("Can't initialize device in setconfig-Routine"),
                 QStringLiteral("Error"), MessageIcon::Error);
            fatalHandler()();
        }
    }
}

void probeFloat() {
    // A float stream that can be created means float samples work; the probe is freed at once.
    const HSTREAM probe = BASS_StreamCreate(freq, 2, BASS_SAMPLE_FLOAT, nullptr, nullptr);
    if (probe) {
        BASS_StreamFree(probe);
        floatable = BASS_SAMPLE_FLOAT;
    } else {
        floatable = 0;
    }
}

void SoundReset(const SoundResetHooks& hooks) {
    // Does nothing while converting.
    if (hooks.converting && hooks.converting())
        return;
    auto pump = [&] {
        if (hooks.processEvents)
            hooks.processEvents();
    };
    if (hooks.wait)
        hooks.wait(1000);
    QWORD position = BASS_ChannelGetPosition(currentChannel(), BASS_POS_BYTE);
    iniInt(SettingsKeys::kSettings, SettingsKeys::kSampleRateIndex, 6);
    // The loopback rate is used when that hook is set; a rate of 0 falls back to freq at
    // initialisation.
    const DWORD rate = hooks.loopbackMixRate ? hooks.loopbackMixRate() : freq;
    if (BASS_ChannelIsActive(currentChannel()) != BASS_ACTIVE_STOPPED)
        position = BASS_ChannelGetPosition(currentChannel(), BASS_POS_BYTE);
    pump();
    BASS_Stop();
    // Only the current channel is freed, and its global is cleared so later code sees no channel.
    BASS_StreamFree(currentChannel());
    if (AudioCD && curdrive >= 0 && curdrive < 10)
        CDstream[curdrive] = 0;
    else
        chan = 0;
    BASS_Free();
    pump();
    if (!BASS_Init(-1, rate ? rate : freq, 0, nullptr, nullptr)) {
        show(QStringLiteral("Can't initialize device"), QStringLiteral("Error"),
             MessageIcon::Error);
        fatalHandler()();
        return;
    }
    // playTitle is expected to reopen the title on the new device.
    if (hooks.playTitle)
        hooks.playTitle();
    pump();
    const HSTREAM now = currentChannel();
    // The old position is restored only when it is not BASS's error value -1 and lies within the
    // new channel's length.
    if (now && position != QWORD(-1) && position < BASS_ChannelGetLength(now, BASS_POS_BYTE)) {
        BASS_ChannelSetPosition(now, position, BASS_POS_BYTE);
        BASS_ChannelPlay(now, FALSE);
    }
}
