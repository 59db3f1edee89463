// The helpers of the file functions (blocks, screens, PCX screens, fonts): opening,
// reading and writing files, and the readers behind them on any source of bytes.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace gw {

// Opens a file to read, in binary mode; null when it cannot be opened, and for a
// folder, which opens on some systems but holds no bytes to read.
inline std::FILE* open_for_reading(const char* name) {
    std::FILE* f = name ? std::fopen(name, "rb") : nullptr;
    struct stat st;
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

// The bytes a reader reads: an open file, one byte at a time through its buffer, or a
// piece of memory (what the fuzz targets feed the readers).
class ByteSource {
public:
    explicit ByteSource(std::FILE* file) : file_(file) {}
    ByteSource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next byte, or EOF at the end.
    int get() {
        if (file_) return getc_unlocked(file_);
        return at_ < size_ ? data_[at_++] : EOF;
    }
    // Up to `count` bytes into `buf`; how many there were before the end.
    std::size_t read(uint8_t* buf, std::size_t count) {
        if (file_) return std::fread(buf, 1, count, file_);
        const std::size_t n = count < size_ - at_ ? count : size_ - at_;
        if (n) std::memcpy(buf, data_ + at_, n);
        at_ += n;
        return n;
    }
    // The whole length, or -1 when it cannot be told.
    long size() {
        if (!file_) return long(size_);
        const long here = std::ftell(file_);
        if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
        const long end = std::ftell(file_);
        return std::fseek(file_, here, SEEK_SET) == 0 ? end : -1;
    }
    // Moves to byte `pos` from the start; false if it cannot.
    bool seek(long pos) {
        if (file_) return std::fseek(file_, pos, SEEK_SET) == 0;
        if (pos < 0 || std::size_t(pos) > size_) return false;
        at_ = std::size_t(pos);
        return true;
    }

private:
    std::FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0, at_ = 0;
};

// One byte written through the stream's buffer; false if it failed.
inline bool put_byte(std::FILE* f, int c) { return putc_unlocked(c, f) != EOF; }

// Closes a file that was written to; false if any write, the flush or the close failed.
inline bool close_written(std::FILE* f, bool ok) {
    ok = std::fflush(f) == 0 && ok && !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

// A file a saver writes. It is written under a new name beside the old file and takes
// that file's place only when complete, so a save that fails (a full disk) leaves the
// old file whole and nothing beside it. A symbolic link is followed, and the file it
// points to is replaced with its mode; a device or pipe is written directly.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The stream to write to; null when the file cannot be made.
    std::FILE* open(const char* name);
    // Closes the stream and, when `ok` and every write, the flush and the rename
    // succeed, puts the file in place; else removes what was written. Whether it did.
    bool finish(bool ok);

private:
    std::FILE* file_ = nullptr;
    std::string target_, temp_;
};

// The readers behind the file functions, on any source of bytes. Each does what its
// public function does once the file is open (the page or slot already checked), and
// leaves the source to its caller.
int16_t load_block_from(ByteSource& in, int8_t page, int16_t x, int16_t y);
int16_t load_screen_from(ByteSource& in, int8_t page);
int16_t load_pcx_screen_from(ByteSource& in, int8_t page, int8_t use_palette);
int16_t load_font_from(ByteSource& in, int8_t font_number);

}  // namespace gw
