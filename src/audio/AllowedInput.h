// What FFmpeg may read a title with: audio containers that hold their own data only. None of
// them follows a reference to another file or an address (no playlist, concat or streaming
// demuxer), so a text under an audio name cannot send FFmpeg elsewhere. The decoder and the
// ffmpeg command lines take the same list.
#pragma once

namespace audio {

// Demuxer names, comma-separated as FFmpeg's format whitelist takes them.
inline constexpr char kAllowedDemuxers[] =
    "wav,w64,mp3,flac,ogg,asf,aac,mov,ape,flv,dts,dtshd,ac3,eac3,tta,mpc,mpc8,wv,aiff,caf,"
    "libopenmpt,matroska,au,amr,truehd,mlp";

} // namespace audio
