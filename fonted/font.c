/* font.c: reading, checking and writing font files (font.h). */
#define _XOPEN_SOURCE 700

#include "font.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Gives messages the last part of a path. A path that ends in a slash comes back whole, so
   "fonts/" is named as "fonts/" and never as an empty string. */
static const char* base_name(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash && slash[1] ? slash + 1 : path;
}

/* The value is signed: bytes 00 80 give -32768, so a measurement with its top bit set fails the
   lower bounds in font_check_size. */
static int le16(const uint8_t* p) { return (int16_t)(p[0] | p[1] << 8); }

static void put16(uint8_t* p, int v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

/* Both ends count: characters 32 to 126 make 95 glyphs. */
int font_count(const EditFont* f) { return f->last - f->first + 1; }
int font_glyph_size(const EditFont* f) { return f->height * f->row_bytes; }
size_t font_data_size(const EditFont* f) { return (size_t)font_count(f) * (size_t)font_glyph_size(f); }
/* The index counts from the font's first character, not from code 0: in a font that begins at 32,
   the character 65 is glyph 33. It must lie between 0 and font_count - 1; nothing here checks it. */
uint8_t* font_glyph(const EditFont* f, int index) { return f->glyphs + (size_t)index * (size_t)font_glyph_size(f); }

/* Column `col` from the left is bit k = width - 1 - col of the row read as a
 * little-endian number: bit k % 8 of byte k / 8. */
int font_pixel(const EditFont* f, int index, int col, int row) {
    /* In a font 12 pixels wide a row takes 2 bytes: column 0 gives k = 11, bit 3 of byte 1, and
       column 11 gives k = 0, bit 0 of byte 0. */
    const int k = f->width - 1 - col;
    return (font_glyph(f, index)[row * f->row_bytes + k / 8] >> (k % 8)) & 1;
}

/* Changes one bit and leaves the rest of its byte alone. The font is const because its fields stay
   as they are; the glyph bytes it points to do change. */
void font_set_pixel(const EditFont* f, int index, int col, int row, int on) {
    const int k = f->width - 1 - col;
    uint8_t* byte = &font_glyph(f, index)[row * f->row_bytes + k / 8];
    if (on) *byte = (uint8_t)(*byte | 1u << (k % 8));
    else *byte = (uint8_t)(*byte & ~(1u << (k % 8)));
}

/* Stops at the first measurement out of range and describes it in `why` as a phrase, not a
   sentence, because read_header puts it after "it has". */
int font_check_size(int width, int height, int baseline, int first, int last, char* why, size_t why_size) {
    if (width < 1 || width > FONT_MAX_CELL) {
        snprintf(why, why_size, "a width of %d pixels (1 to %d are possible)", width, FONT_MAX_CELL);
        return -1;
    }
    if (height < 1 || height > FONT_MAX_CELL) {
        snprintf(why, why_size, "a height of %d pixels (1 to %d are possible)", height, FONT_MAX_CELL);
        return -1;
    }
    /* A baseline equal to the height is allowed, just below the last row. */
    if (baseline < 0 || baseline > height) {
        snprintf(why, why_size, "a baseline of %d rows, outside its cell", baseline);
        return -1;
    }
    if (first < 0 || first > 255 || last < 0 || last > 255 || last < first) {
        snprintf(why, why_size, "characters %d to %d, which is no range", first, last);
        return -1;
    }
    /* This comes last, when every factor is known to be small and positive. Rows are rounded up to
       whole bytes: 256 characters of 12 x 16 pixels take 256 * 16 * 2 = 8192 bytes. */
    if ((long)(last - first + 1) * height * ((width + 7) / 8) > FONT_MAX_GLYPH_BYTES) {
        snprintf(why, why_size, "more than %d bytes of glyphs", FONT_MAX_GLYPH_BYTES);
        return -1;
    }
    return 0;
}

/* Brings the header into line with the font's fields. Byte 3 and whatever follows byte 11 are not
   touched, so what a file held there survives a save. */
static void write_fields(EditFont* f) {
    f->header[0] = 'K';
    f->header[1] = 'F';
    f->header[2] = 12;
    put16(f->header + 4, f->height);
    put16(f->header + 6, f->width);
    put16(f->header + 8, f->baseline);
    f->header[10] = (uint8_t)f->first;
    f->header[11] = (uint8_t)f->last;
}

int font_create(EditFont* f, int width, int height, int baseline, int first, int last, char* why,
                size_t why_size) {
    /* Whatever `f` held is overwritten, not freed, so a font in use must go through font_free
       first. Clearing before the check leaves null pointers in a font that is refused. */
    memset(f, 0, sizeof *f);
    if (font_check_size(width, height, baseline, first, last, why, why_size) != 0) return -1;
    f->width = width;
    f->height = height;
    f->baseline = baseline;
    f->first = first;
    f->last = last;
    f->row_bytes = (width + 7) / 8;
    f->glyphs = calloc(font_data_size(f), 1);
    if (!f->glyphs) {
        snprintf(why, why_size, "not enough memory for %lu bytes of glyphs", (unsigned long)font_data_size(f));
        return -1;
    }
    write_fields(f);
    return 0;
}

/* The steps of font_read: each returns 0, or the errno value of its failure with the
 * reason in `why`. */

/* Opens a font file to read. Only a regular file is read: a folder, a pipe or a device
 * is refused (opening a pipe would wait for a writer before anything shows), as is a
 * file that cannot be opened (ENOENT when it is not there). The open does not wait. */
static int open_font_file(const char* path, const char* name, FILE** in, char* why, size_t why_size) {
    struct stat st;
    int e;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        e = errno;
        if (e == ENOENT) snprintf(why, why_size, "%s does not exist", name);
        else snprintf(why, why_size, "cannot open %s: %s", name, strerror(e));
        return e;
    }
    /* A mode of 0 is no regular file, so a failed fstat ends in the refusal below. Asking about
       the descriptor, not the path, means that the file tested is the one that will be read. */
    if (fstat(fd, &st) != 0) st.st_mode = 0;
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) snprintf(why, why_size, "%s is a folder, not a font file", name);
        else snprintf(why, why_size, "%s is not a regular file, so not a font file", name);
        close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *in = fdopen(fd, "rb");
    /* Until fdopen succeeds the descriptor has to be closed here; afterwards the fclose in
       font_read closes it too. */
    if (!*in) {
        e = errno;
        close(fd);
        snprintf(why, why_size, "cannot open %s: %s", name, strerror(e));
        return e;
    }
    return 0;
}

/* The header, checked, and a blank font of its measurements in `f`. */
static int read_header(FILE* in, const char* name, EditFont* f, char* why, size_t why_size) {
    uint8_t h[FONT_HEADER_SIZE];
    /* A buffer apart from `why`, since snprintf must not read from the buffer it writes to. */
    char reason[128];
    int width, height, baseline;
    const size_t got = fread(h, 1, sizeof h, in);
    if (got < sizeof h) {
        if (ferror(in)) snprintf(why, why_size, "cannot read %s: %s", name, strerror(errno));
        else snprintf(why, why_size, "%s is not a font file: it is only %lu bytes long", name, (unsigned long)got);
        return EINVAL;
    }
    if (h[0] != 'K' || h[1] != 'F' || h[2] != 12) {
        snprintf(why, why_size, "%s is not a font file: it does not begin as one", name);
        return EINVAL;
    }
    height = le16(h + 4);
    width = le16(h + 6);
    baseline = le16(h + 8);
    if (font_check_size(width, height, baseline, h[10], h[11], reason, sizeof reason) != 0) {
        snprintf(why, why_size, "%s cannot be edited here: it has %s", name, reason);
        return EINVAL;
    }
    /* The measurements have passed the same check just above, so only a lack of memory can fail
       here. */
    if (font_create(f, width, height, baseline, h[10], h[11], why, why_size) != 0) return ENOMEM;
    /* The file's own header replaces the one font_create made, which keeps the bytes that
       write_fields does not set. */
    memcpy(f->header, h, sizeof h);
    return 0;
}

static int read_glyphs(FILE* in, const char* name, EditFont* f, char* why, size_t why_size) {
    const size_t got = fread(f->glyphs, 1, font_data_size(f), in);
    if (got == font_data_size(f)) return 0;
    if (ferror(in))
        snprintf(why, why_size, "cannot read %s: %s", name, strerror(errno));
    else
        snprintf(why, why_size, "%s is cut short: its %d characters need %lu bytes of glyphs, it holds %lu", name,
                 font_count(f), (unsigned long)font_data_size(f), (unsigned long)got);
    return EINVAL;
}

/* Whatever follows the glyphs is no business of the format's; it is kept. */
static int read_tail(FILE* in, const char* name, EditFont* f, char* why, size_t why_size) {
    uint8_t buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, in)) > 0) {
        uint8_t* grown;
        /* Tested before the buffer grows, so the tail kept never exceeds the limit. */
        if (f->tail_size + got > FONT_MAX_TAIL) {
            snprintf(why, why_size, "%s has more than %d bytes after its glyphs", name, FONT_MAX_TAIL);
            return EFBIG;
        }
        /* The result goes into its own pointer: when realloc fails, f->tail still owns the old
           block and font_free can release it. The first time round f->tail is null and realloc
           allocates afresh. */
        grown = realloc(f->tail, f->tail_size + got);
        if (!grown) {
            snprintf(why, why_size, "%s: not enough memory for what follows its glyphs", name);
            return ENOMEM;
        }
        memcpy(grown + f->tail_size, buf, got);
        f->tail = grown;
        f->tail_size += got;
    }
    /* fread returns 0 both at the end of the file and on an error; only ferror tells them apart. */
    if (ferror(in)) {
        snprintf(why, why_size, "cannot read %s: %s", name, strerror(errno));
        return EIO;
    }
    return 0;
}

int font_read(EditFont* f, const char* path, char* why, size_t why_size) {
    const char* name = base_name(path);
    FILE* in = NULL;
    int failed;
    /* Cleared before the first step, so that font_free finds null pointers even when the file
       could not be opened. */
    memset(f, 0, sizeof *f);
    failed = open_font_file(path, name, &in, why, why_size);
    if (!failed) failed = read_header(in, name, f, why, why_size);
    if (!failed) failed = read_glyphs(in, name, f, why, why_size);
    if (!failed) failed = read_tail(in, name, f, why, why_size);
    /* The one way out: the file closed, and on a failure nothing kept. */
    if (in) fclose(in);
    if (!failed) return 0;
    font_free(f);
    /* Set last, because closing and freeing may change errno. */
    errno = failed;
    return -1;
}

size_t font_file_size(const EditFont* f) { return FONT_HEADER_SIZE + font_data_size(f) + f->tail_size; }

/* `out` must have room for font_file_size bytes. */
void font_to_bytes(const EditFont* f, uint8_t* out) {
    /* The header is renewed in a copy, since `f` is const. The copy shares the glyphs and the tail
       with `f`, so it must not be freed. */
    EditFont copy = *f;
    write_fields(&copy);
    memcpy(out, copy.header, FONT_HEADER_SIZE);
    memcpy(out + FONT_HEADER_SIZE, f->glyphs, font_data_size(f));
    if (f->tail_size) memcpy(out + FONT_HEADER_SIZE + font_data_size(f), f->tail, f->tail_size);
}

/* The file a save replaces: the path itself, or where the symbolic links it names
 * lead, each followed in turn (a relative one from its own folder), so that a link to
 * a file not made yet makes that file and stays a link. Allocated. */
static char* save_target(const char* path) {
    char* name = malloc(strlen(path) + 1);
    int hops;
    if (!name) return NULL;
    strcpy(name, path);
    /* The limit ends the walk when links lead round in a circle. */
    for (hops = 0; hops < 40; ++hops) {
        char to[PATH_MAX];
        /* readlink adds no closing 0, so one byte is held back for it. */
        const ssize_t n = readlink(name, to, sizeof to - 1);
        const char* slash = strrchr(name, '/');
        size_t dir;
        char* next;
        /* Not a link, or nothing there yet: the name has been followed to its end. */
        if (n <= 0) break;
        to[n] = 0;
        /* The length of the folder part to keep, slash included. For the link "a/b/font" leading
           to "../c/x" it is 4, which gives "a/b/../c/x"; an absolute target keeps nothing. */
        dir = to[0] == '/' || !slash ? 0 : (size_t)(slash - name) + 1;
        next = malloc(dir + (size_t)n + 1);
        if (!next) break;
        memcpy(next, name, dir);
        strcpy(next + dir, to);
        free(name);
        name = next;
    }
    return name;
}

/* Writes the whole font to a temporary file and then renames it over the target, so a failure on
   the way leaves the old file as it was. Here `why` gets only the system's reason, without the
   file's name. */
int font_save(const EditFont* f, const char* path, char* why, size_t why_size) {
    const size_t size = font_file_size(f);
    uint8_t* bytes = malloc(size);
    char* target = save_target(path);
    /* The longest suffix, ".~gw99", needs 7 of the 16 spare bytes with its closing 0. */
    char* temp = target ? malloc(strlen(target) + 16) : NULL;
    struct stat st;
    const int existed = target && stat(target, &st) == 0;
    FILE* out = NULL;
    int n, e = 0;

    if (!bytes || !target || !temp) {
        free(bytes);
        free(target);
        free(temp);
        snprintf(why, why_size, "%s", strerror(ENOMEM));
        return -1;
    }
    font_to_bytes(f, bytes);
    /* A name of its own beside the file: never one that is there already. */
    for (n = 0; n < 100 && !out; ++n) {
        sprintf(temp, "%s.~gw%d", target, n);
        /* The "x" makes fopen fail with EEXIST on a name that is taken, and the next number is
           tried; another error ends the search. */
        out = fopen(temp, "wbx");
        if (!out && errno != EEXIST) break;
    }
    if (!out) {
        e = errno;
        snprintf(why, why_size, "%s", strerror(e));
        free(bytes);
        free(target);
        free(temp);
        errno = e;
        return -1;
    }
    /* The new file takes over the permissions of the one it replaces. */
    if (existed) (void)fchmod(fileno(out), st.st_mode & 07777);
    /* The bytes must reach the disk before the rename, or a crash could leave the font's name on
       an incomplete file. */
    if (fwrite(bytes, 1, size, out) != size || fflush(out) != 0 || fsync(fileno(out)) != 0) e = errno ? errno : EIO;
    if (fclose(out) != 0 && !e) e = errno ? errno : EIO;
    if (!e && rename(temp, target) != 0) e = errno;
    if (e) {
        remove(temp);
        snprintf(why, why_size, "%s", strerror(e));
    }
    free(bytes);
    free(target);
    free(temp);
    errno = e;
    return e ? -1 : 0;
}

/* Saves a copy beside `path` without touching the file there, and leaves the name it used in
   `kept`. */
int font_keep(const EditFont* f, const char* path, char* kept, size_t kept_size, char* why, size_t why_size) {
    const size_t size = font_file_size(f);
    uint8_t* bytes = malloc(size);
    int fd = -1, n, e = 0;
    if (!bytes) {
        snprintf(why, why_size, "%s", strerror(ENOMEM));
        return -1;
    }
    font_to_bytes(f, bytes);
    /* Made here and now: O_EXCL refuses any name that is taken, a link included. */
    for (n = 1; n < 1000 && fd < 0; ++n) {
        /* The names tried are "x.unsaved", then "x.unsaved-2" up to "x.unsaved-999". */
        if (n == 1) snprintf(kept, kept_size, "%s.unsaved", path);
        else snprintf(kept, kept_size, "%s.unsaved-%d", path, n);
        fd = open(kept, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        e = errno;
    } else {
        size_t done = 0;
        while (done < size && !e) {
            /* write may take only part of the bytes, so each round goes on from `done`. An
               interrupted call (EINTR) matches no branch below and is simply repeated. */
            const ssize_t w = write(fd, bytes + done, size - done);
            if (w > 0) done += (size_t)w;
            else if (w < 0 && errno != EINTR) e = errno;
            else if (w == 0) e = EIO;
        }
        if (!e && fsync(fd) != 0) e = errno;
        if (close(fd) != 0 && !e) e = errno;
        /* A copy that is not complete is removed. */
        if (e) unlink(kept);
    }
    free(bytes);
    if (e) snprintf(why, why_size, "%s", strerror(e));
    errno = e;
    return e ? -1 : 0;
}

/* The pointers are cleared, so a second call does no harm. The measurements stay, and
   font_data_size still gives the old size although the glyphs are gone. */
void font_free(EditFont* f) {
    free(f->glyphs);
    free(f->tail);
    f->glyphs = NULL;
    f->tail = NULL;
    f->tail_size = 0;
}
