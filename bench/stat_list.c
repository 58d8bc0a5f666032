/* The floor for loading a playlist as a process of its own: stats every listed path and prints
 * the number of paths that are existing files. */
#include "stat_list.h"

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.vsk\n", argv[0]);
        return 2;
    }
    const long existing = stat_listed_files(argv[1]);
    if (existing < 0) {
        perror(argv[1]);
        return 1;
    }
    printf("%ld\n", existing);
    return 0;
}
