#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace gw::host {

namespace {

// What a crash must clean up, in storage a signal handler may read: a list that only
// grows (an entry given back is reused, never freed), each entry's path complete
// before its kind says it is in use and the entry whole before the list's head points
// to it. No limit: every file and folder the run makes is noted.
enum Kind : int { kFree = 0, kTempFile, kTempFolder, kMadeFolder };
struct Entry {
    volatile sig_atomic_t kind = kFree;
    char path[PATH_MAX] = {};
    Entry* next = nullptr;
};
std::atomic<Entry*> g_head{nullptr};
// The entries by handle; read and changed outside handlers only, and never destroyed
// (exit handlers still give entries back).
std::vector<Entry*>& g_handles = *new std::vector<Entry*>;
volatile pid_t g_child = 0;
volatile sig_atomic_t g_stop_asked = 0;

int take(Kind kind, const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    int handle = 0;
    while (handle < int(g_handles.size()) && g_handles[std::size_t(handle)]->kind != kFree) ++handle;
    if (handle == int(g_handles.size())) {
        Entry* e = new Entry;
        e->next = g_head.load();
        g_handles.push_back(e);
        g_head.store(e);
    }
    Entry& e = *g_handles[std::size_t(handle)];
    std::memcpy(e.path, path.c_str(), path.size() + 1);
    e.kind = kind;
    return handle;
}

void give_back(int& slot) {
    if (slot >= 0 && std::size_t(slot) < g_handles.size()) g_handles[std::size_t(slot)]->kind = kFree;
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
    std::uint64_t seed = std::uint64_t(getpid()) * 2654435761u ^ std::uint64_t(time(nullptr)) ^ (++counter * 40503u);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        std::string path = stem;
        for (int i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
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

// Where a name leads: each symbolic link on the way followed (a relative one from its
// own folder), also to a file not there yet, so that the output is written where the
// link points and the link stays.
std::string follow_links(std::string name) {
    for (int hops = 0; hops < 40; ++hops) {
        char to[PATH_MAX];
        const ssize_t n = readlink(name.c_str(), to, sizeof to - 1);
        if (n <= 0) break;
        const std::string next(to, std::size_t(n));
        const auto slash = name.find_last_of('/');
        name = next[0] == '/' || slash == std::string::npos ? next : name.substr(0, slash + 1) + next;
    }
    return name;
}

std::string failure(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// What a file's or a folder's commit and discard share: the temporary name goes, by
// a rename to `target` (said of `name` when it fails, and then removed as on a
// discard) or by `remove`; either way its entry for the signal handler is given back.
void remove_temp_file(const char* file) { unlink(file); }
void remove_temp_folder(const char* folder);

bool rename_into_place(std::string& temp, const std::string& target, const std::string& name, int& slot,
                       void (*remove)(const char*), std::string& error) {
    if (std::rename(temp.c_str(), target.c_str()) == 0) {
        temp.clear();
        give_back(slot);
        return true;
    }
    error = failure(name, errno);
    remove(temp.c_str());
    temp.clear();
    give_back(slot);
    return false;
}

void drop(std::string& temp, int& slot, void (*remove)(const char*)) {
    if (!temp.empty()) remove(temp.c_str());
    temp.clear();
    give_back(slot);
}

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
    target_ = follow_links(path_);
    if (stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;  // a device or a pipe: written as it is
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
    return temp_.empty() || rename_into_place(temp_, target_, path_, slot_, remove_temp_file, error);
}

void OutputFile::discard() { drop(temp_, slot_, remove_temp_file); }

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
    return !temp_.empty() && rename_into_place(temp_, path_, path_, slot_, remove_temp_folder, error);
}

void OutputFolder::discard() { drop(temp_, slot_, remove_temp_folder); }

// ------------------------------------------------------------- the rest

int note_made_folder(const std::string& path) { return take(kMadeFolder, path); }

void forget_folder(int handle) { give_back(handle); }

void keep_child(pid_t pid) { g_child = pid; }

void note_stop_asked(bool asked) { g_stop_asked = asked ? 1 : 0; }
bool stop_asked() { return g_stop_asked != 0; }

void abandon_outputs_now() {
    if (g_child > 0) kill(g_child, SIGKILL);
    g_child = 0;
    Entry* const head = g_head.load();
    for (Entry* e = head; e; e = e->next) {
        if (e->kind == kTempFile) unlink(e->path);
        else if (e->kind == kTempFolder) remove_temp_folder(e->path);
        if (e->kind != kMadeFolder) e->kind = kFree;
    }
    // Made folders, innermost first: each pass removes those left empty by the last.
    for (bool again = true; again;) {
        again = false;
        for (Entry* e = head; e; e = e->next)
            if (e->kind == kMadeFolder && rmdir(e->path) == 0) {
                e->kind = kFree;
                again = true;
            }
    }
    for (Entry* e = head; e; e = e->next) e->kind = kFree;
}

}  // namespace gw::host
