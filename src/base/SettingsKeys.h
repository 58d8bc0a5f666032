// Every key of the settings file, named once and grouped by the subsystem that owns it.
// Keys are matched without regard to letter case, so their spelling here is the stored one.
#pragma once

#include <QString>

namespace SettingsKeys {

// Sections.
inline const QString kSettings = QStringLiteral("settings");
inline const QString kDirectories = QStringLiteral("directories");

// Main window and language.
inline const QString kLanguage = QStringLiteral("language");
inline const QString kFormSize = QStringLiteral("formsize");
inline const QString kSkin = QStringLiteral("skin");
inline const QString kSkinIndex = QStringLiteral("skinindex");
inline const QString kBringToFront = QStringLiteral("bringtofront");
inline const QString kCloseToTray = QStringLiteral("closetray");
inline const QString kShowSpectrum = QStringLiteral("showspectrum");
inline const QString kLevelGauges = QStringLiteral("aussteuerung");

// Playback.
inline const QString kVolume = QStringLiteral("volume");
inline const QString kOutputDevice = QStringLiteral("outputdevice");
inline const QString kSampleRateIndex = QStringLiteral("samplesRate_Index");
inline const QString kEqualizerActive = QStringLiteral("equalizer_isaktiv");
inline const QString kPlayAfterFileSelect = QStringLiteral("PlayAfterFileSelect");
inline const QString kRepeatOnlyThisLine = QStringLiteral("repeat_only_this_line");
inline const QString kRepeatAfterList = QStringLiteral("repeat_nach_liste");
inline const QString kRepeatRandom = QStringLiteral("repeat_nach_zufall");
inline const QString kPlayLoop = QStringLiteral("playloop");

// Sound shaping: equalizer bands and preset, the own preset, the remembered tempo.
inline const QString kEqualizer = QStringLiteral("equalizer");
inline const QString kEqualizerOwn = QStringLiteral("equalizer_individual");
inline const QString kTempo = QStringLiteral("tempo");

// Playlist.
inline const QString kItemIndex = QStringLiteral("itemindex");
inline const QString kCurrentPlaylist = QStringLiteral("current_playlist");
inline const QString kLoadLastPlaylist = QStringLiteral("loadlastplaylist");
inline const QString kListPos = QStringLiteral("listpos");
inline const QString kItemIndexBeforeTitleSearch = QStringLiteral("ItemIndexBeforeTitleSearch");
inline const QString kColumn0 = QStringLiteral("col0");
inline const QString kColumn1 = QStringLiteral("col1");
inline const QString kColumn2 = QStringLiteral("col2");
inline const QString kFileManagerExists = QStringLiteral("totcmdexists");
inline const QString kFileManagerProgram = QStringLiteral("totcmd_prg");

// Conversion.
inline const QString kSampleRate = QStringLiteral("sampRate");
inline const QString kVbrMp3Enabled = QStringLiteral("i_vbr_MP3_Enabled");
inline const QString kMp3Bitrate = QStringLiteral("MP3-bitrate");
inline const QString kVbrOggEnabled = QStringLiteral("i_vbr_OGG_Enabled");
inline const QString kOggQualityIndex = QStringLiteral("vbrQuality_OGG_Index");
inline const QString kOggBitrate = QStringLiteral("OGG-bitrate");

// Batches: normalisation, merge, titles at once.
inline const QString kParallelJobs = QStringLiteral("parallelJobs");
inline const QString kNormalizeMode = QStringLiteral("normalizeMode");   // 0 peak, 1 EBU R128
inline const QString kLoudnessTarget = QStringLiteral("loudnessTarget"); // LUFS
inline const QString kMergedFiles = QStringLiteral("mergedfiles");
// Recording: encoder, its options and the devices (section "settings").
inline const QString kEncoderIndex = QStringLiteral("i_encoderIndex");
inline const QString kStereoModeIndex = QStringLiteral("stereoMode_Index");
inline const QString kMp3QualityIndex = QStringLiteral("vbrQuality_MP3_Index");
inline const QString kMp3BitrateIndex = QStringLiteral("index_CBR_MP3");
inline const QString kOggBitrateIndex = QStringLiteral("index_CBR_OGG");
inline const QString kFlacCompression = QStringLiteral("FlacCompression");
inline const QString kInputDeviceIndex = QStringLiteral("devindex");
inline const QString kRecordVolume = QStringLiteral("recordVolume");

// Cut module: cut MP3 files by stream copy instead of re-encoding (0/1).
inline const QString kCutStreamCopy = QStringLiteral("cutstreamcopy");
// Settings dialog: flags other windows read, and the constant Ogg bitrate as a number.
inline const QString kInsertPicAudioCd = QStringLiteral("InsertPicAudioCD");
inline const QString kInsertId3AudioCd = QStringLiteral("InsertId3AudioCD");
inline const QString kLookForUpdates = QStringLiteral("lookforupd");
inline const QString kOggCbr = QStringLiteral("CBR_OGG");
// Update check: automatic check after start-up, the version page and the download folder on
// the server (empty: "/downloads/" on the page's server).
inline const QString kUpdatePageUrl = QStringLiteral("updatepage");
inline const QString kUpdateDownloadUrl = QStringLiteral("updatedownload");
// Audio CD (section "settings"): ripping questions, encoders, and the title servers.
inline const QString kLoadCoverDir = QStringLiteral("LoadCoverDir");
inline const QString kCbrOgg = QStringLiteral("CBR_OGG");
inline const QString kCddbServer = QStringLiteral("CDDBServer");
inline const QString kCddbPort = QStringLiteral("CDDBPort");
inline const QString kCddbProtocol = QStringLiteral("CDDBProtocol"); // "http" or "cddbp"
inline const QString kCddbPath = QStringLiteral("CDDBPath");
inline const QString kCddbEnabled = QStringLiteral("CDDBEnabled");
inline const QString kMusicBrainzServer = QStringLiteral("MusicBrainzServer");
inline const QString kMusicBrainzEnabled = QStringLiteral("MusicBrainzEnabled");
inline const QString kCoverArtServer = QStringLiteral("CoverArtServer");
inline const QString kCdLookupTimeout = QStringLiteral("CDLookupTimeout"); // seconds

// Folders (section "directories").
inline const QString kWorkDirectory = QStringLiteral("workdirectory");
inline const QString kMusicPath = QStringLiteral("path");
inline const QString kLoadDir = QStringLiteral("LoadDir");
inline const QString kConvertDirectory = QStringLiteral("convertdirectory");
inline const QString kPlaylistPath = QStringLiteral("playlistpath");
inline const QString kRecordDirectory = QStringLiteral("recorddirectory");
// The folder "zum FavoritenOrdner wechseln" opens; chosen by the user the first time.
inline const QString kFavoritesDirectory = QStringLiteral("favoritesdirectory");

} // namespace SettingsKeys
