#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace gw::host {

namespace {

// What a crash must clean up, in storage a signal handler may read: each entry's
// path is complete before its kind says it is in use.
enum Kind : int { kFree = 0, kTempFile, kTempFolder, kMadeFolder };
struct Entry {
    volatile sig_atomic_t kind = kFree;
    char path[PATH_MAX] = {};
};
Entry g_entries[16];
volatile pid_t g_child = 0;

int take(Kind kind, const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < int(std::size(g_entries)); ++i) {
        if (g_entries[i].kind != kFree) continue;
        std::memcpy(g_entries[i].path, path.c_str(), path.size() + 1);
        g_entries[i].kind = kind;
        return i;
    }
    return -1;  // not kept: a crash would leave it, nothing worse
}

void give_back(int& slot) {
    if (slot >= 0) g_entries[slot].kind = kFree;
    slot = -1;
}

// The folder's part of a path ("." for none) and its last name.
void split(const std::string& path, std::string& folder, std::string& name) {
    const auto slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file or folder ".NAME.part-XXXXXX" beside `target` (the name cut to leave
// room for the rest), made with the usual permissions; its path, or "" with errno set.
std::string make_beside(const std::string& target, bool folder) {
    std::string where, name;
    split(target, where, name);
    if (name.size() > 200) name.resize(200);
    const std::string stem = (where == "/" ? "" : where) + "/." + name + ".part-";
    static unsigned counter = 0;
    unsigned long seed = (unsigned long)getpid() * 2654435761u ^ (unsigned long)time(nullptr) ^ (++counter * 40503u);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        std::string path = stem;
        for (int i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005ul + 1442695040888963407ul;
            path += letters[(seed >> 33) % 62];
        }
        if (folder ? mkdir(path.c_str(), 0777) == 0 : [&] {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd >= 0) close(fd);
                return fd >= 0;
            }())
            return path;
        if (errno != EEXIST) return "";
    }
    return "";
}

std::string failure(const std::string& path, int err) { return path + ": " + std::strerror(err); }

void remove_temp_folder(const char* folder) {
    char file[PATH_MAX + 32];
    const std::size_t n = std::strlen(folder);
    for (const char* name : kDumpFiles) {
        if (n + 1 + std::strlen(name) >= sizeof file) continue;
        std::memcpy(file, folder, n);
        file[n] = '/';
        std::strcpy(file + n + 1, name);
        unlink(file);
    }
    rmdir(folder);
}

}  // namespace

// ------------------------------------------------------------------ a file

bool OutputFile::open(std::string& error) {
    struct stat st {};
    target_ = path_;
    if (stat(path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return true;  // a device or a pipe: written as it is
        struct stat link {};
        if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            if (char* real = realpath(path_.c_str(), nullptr)) {
                target_ = real;
                std::free(real);
            }
        }
    }
    temp_ = make_beside(target_, false);
    if (temp_.empty()) {
        // The folder's reason is the file's: say it of the name asked for.
        error = failure(path_, errno);
        return false;
    }
    // An existing file keeps its permissions.
    if (S_ISREG(st.st_mode) && st.st_nlink > 0) chmod(temp_.c_str(), st.st_mode & 07777);
    slot_ = take(kTempFile, temp_);
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (temp_.empty()) return true;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = failure(path_, errno);
        discard();
        return false;
    }
    temp_.clear();
    give_back(slot_);
    return true;
}

void OutputFile::discard() {
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    give_back(slot_);
}

bool write_output(const std::string& path, const std::function<bool(const std::string&, std::string&)>& write,
                  std::string& error) {
    OutputFile out(path);
    if (!out.open(error)) return false;
    std::string why;
    if (!write(out.writing(), why)) {
        error = path + ": " + why;
        return false;
    }
    return out.commit(error);
}

// ---------------------------------------------------------------- a folder

bool OutputFolder::open(std::string& error) {
    temp_ = make_beside(path_, true);
    if (temp_.empty()) {
        error = failure(path_, errno);
        return false;
    }
    slot_ = take(kTempFolder, temp_);
    return true;
}

bool OutputFolder::commit(std::string& error) {
    if (temp_.empty()) return false;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error = failure(path_, errno);
        discard();
        return false;
    }
    temp_.clear();
    give_back(slot_);
    return true;
}

void OutputFolder::discard() {
    if (!temp_.empty()) remove_temp_folder(temp_.c_str());
    temp_.clear();
    give_back(slot_);
}

// ------------------------------------------------------------- the rest

int note_made_folder(const std::string& path) { return take(kMadeFolder, path); }

void forget_folder(int handle) { give_back(handle); }

void keep_child(pid_t pid) { g_child = pid; }

void abandon_outputs_now() {
    if (g_child > 0) kill(g_child, SIGKILL);
    g_child = 0;
    for (Entry& e : g_entries) {
        if (e.kind == kTempFile) unlink(e.path);
        else if (e.kind == kTempFolder) remove_temp_folder(e.path);
        if (e.kind != kMadeFolder) e.kind = kFree;
    }
    // Made folders, innermost first: each pass removes those left empty by the last.
    for (bool again = true; again;) {
        again = false;
        for (Entry& e : g_entries)
            if (e.kind == kMadeFolder && rmdir(e.path) == 0) {
                e.kind = kFree;
                again = true;
            }
    }
    for (Entry& e : g_entries) e.kind = kFree;
}

}  // namespace gw::host
