/*
 * Counts the playlist's entry lines whose path is an existing non-directory; only lines that start
 * with the entry-name opener and end with the closing tag, once trailing CR/LF are removed, are
 * looked at.
 */
#include "stat_list.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

long stat_listed_files(const char* playlist) {
    FILE* f = fopen(playlist, "rb");
    if (!f)
        return -1;
    static const char open[] = "<entry name=\"";
    static const char close[] = "</entry>";
    const size_t closeLen = sizeof close - 1;
    char* line = NULL;
    size_t cap = 0;
    ssize_t len;
    long existing = 0;
    while ((len = getline(&line, &cap, f)) > 0) {
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            line[--len] = 0;
        if (strncmp(line, open, sizeof open - 1) != 0 || (size_t)len < closeLen ||
            memcmp(line + len - closeLen, close, closeLen) != 0)
            continue;
        char* path = strstr(line, "\">");
        if (!path)
            continue;
        path += 2;
        /* Cutting the line at the closing tag ends the path in place: `<entry
           name="a">/m/x.mp3</entry>` stats /m/x.mp3. */
        line[len - closeLen] = 0;
        struct stat st;
        if (stat(path, &st) == 0 && !S_ISDIR(st.st_mode))
            ++existing;
    }
    free(line);
    fclose(f);
    return existing;
}
