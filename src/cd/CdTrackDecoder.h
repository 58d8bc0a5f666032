// Playing CD tracks through the audio layer like any title: a decoder that reads a track's
// sectors straight from the drive or image (no verification, which playing does not need),
// with sample-exact seeking.
#pragma once

namespace cd {

// Installs the CD track opener in the audio layer; called once at start.
void installCdPlayback();

} // namespace cd
