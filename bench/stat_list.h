/* The floor for loading a playlist, shared by bench_stat_list (its own process) and the
 * in-process list benchmark, so both measure the same loop. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the playlist file, takes the path out of each entry line and stats it, nothing else.
 * Returns the number of paths that are existing files, -1 when the file cannot be opened. */
long stat_listed_files(const char* playlist);

#ifdef __cplusplus
}
#endif
