/*
 * Where the demonstration and the examples find the files that come with the library
 * (the fonts, the demonstration's pictures):
 *
 *   1. in the current folder, as a DOS program found its files;
 *   2. otherwise in the library's data folder: $GLIMWAVE_DATA_DIR when it is set, or
 *      else share/glimwave beside the program's own folder (../share/glimwave from
 *      bin/), where cmake --install and the Debian package put it, wherever the
 *      install was made or moved to. A build tree has the same folder beside its
 *      programs (build/share/glimwave).
 *
 * In a web page the files are packed into the current folder, so the first rule finds
 * them.
 */
#ifndef GW_DATA_PATH_H
#define GW_DATA_PATH_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

/* The data folder as seen from the program's folder; the build sets it from the
 * install's own folders. */
#ifndef GW_DATA_FROM_PROGRAM
#define GW_DATA_FROM_PROGRAM "../share/glimwave"
#endif

/* The folder the running program lies in, into dir; 0 when it cannot be known. */
static int program_folder(char* dir, size_t size) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    ssize_t n = readlink("/proc/self/exe", dir, size - 1);
    char* slash;
    if (n <= 0 || (size_t)n >= size - 1) return 0;
    dir[n] = '\0';
    slash = strrchr(dir, '/');
    if (!slash) return 0;
    *slash = '\0';
    return 1;
#else
    (void)dir;
    (void)size;
    return 0;
#endif
}

/* The path to open for a file that is `here` in the current folder and `in_data` in
 * the data folder, written into path. Where neither place can be named, or a name
 * would not fit, it is `here`, which then fails to open as a missing file does. */
static const char* data_path(const char* here, const char* in_data, char* path, size_t size) {
    FILE* f = fopen(here, "rb");
    const char* dir = getenv("GLIMWAVE_DATA_DIR");
    char program[1024];
    int n = -1;
    if (f) {
        fclose(f);
    } else if (dir && *dir) {
        n = snprintf(path, size, "%s/%s", dir, in_data);
    } else if (program_folder(program, sizeof program)) {
        n = snprintf(path, size, "%s/%s/%s", program, GW_DATA_FROM_PROGRAM, in_data);
    }
    if (n < 0 || (size_t)n >= size) snprintf(path, size, "%s", here);
    return path;
}

#endif
