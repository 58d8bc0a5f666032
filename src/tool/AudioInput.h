// What the audio commands of vaskelo-tool share: reading their number options, saying in words
// why a file cannot be opened, and writing a stream as raw float samples.
#pragma once

#include "audio/bass.h"

#include <QString>
#include <cstdint>
#include <optional>

struct ToolCommand;
class ToolArgs;

// A finite number of seconds, not negative.
bool parseSeconds(const QString& text, double* value);
// --from and --seconds of an audio command (defaults 0 and -1, to the end); the exit status
// when one of them is not a number of seconds.
std::optional<int> readRangeOptions(const ToolCommand& command, const ToolArgs& args, double* from,
                                    double* seconds);
// What keeps a file from being opened, in words; empty when the decoder must decide.
QString fileProblem(const QString& file);
// The decoder's error code in words.
QString openProblem(int code);

// Writes the decoding channel from where it stands, `seconds` long (negative: to its end), as
// interleaved 32-bit float little-endian samples. The null device or a pipe stays what it is; a
// regular file is replaced whole. Returns an error text, empty on success; `frames` gets the
// frames written.
QString writeRawFloat(HSTREAM channel, const QString& out, double seconds, int64_t* frames);
