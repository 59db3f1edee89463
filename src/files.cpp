// Files the savers write: beside the old one, put in its place once whole.
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace gw {
namespace {

// The file a name finally stands for: each symbolic link on the way is followed (a
// relative target from the link's own folder), so that the file it points to is the
// one replaced, and the link stays. A name that cannot be read as a link is itself.
std::string follow_links(std::string name) {
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = readlink(name.c_str(), buf, sizeof buf - 1);
        if (n < 0) break;
        const std::string to(buf, std::size_t(n));
        const std::size_t slash = name.rfind('/');
        name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
    }
    return name;
}

// A new file beside `target`, made exclusively (".NAME.N-M.part"), with `mode`.
int make_beside(const std::string& target, mode_t mode, std::string& temp) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // No state kept between saves: a name left by an earlier one is passed over.
    for (int tries = 1; tries <= 100; ++tries) {
        temp = dir + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(tries) + ".part";
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    temp.clear();
    return -1;
}

}  // namespace

std::FILE* ReplacingFile::open(const char* name) {
    if (!name || !*name) return nullptr;
    target_ = follow_links(name);
    struct stat st;
    const bool exists = stat(target_.c_str(), &st) == 0;
    // A device or a pipe (/dev/full, /dev/null) is written directly, and a folder is
    // refused, as when it is opened to write. So is a file this user may not write.
    if (exists && !S_ISREG(st.st_mode)) return file_ = std::fopen(target_.c_str(), "wb");
    if (exists && access(target_.c_str(), W_OK) != 0) return nullptr;
    const int fd = make_beside(target_, exists ? st.st_mode & 07777 : 0666, temp_);
    if (fd >= 0) {
        if (exists) (void)fchmod(fd, st.st_mode & 07777);  // the old file's own mode
        file_ = fdopen(fd, "wb");
        if (!file_) {
            close(fd);
            unlink(temp_.c_str());
            temp_.clear();
        }
        return file_;
    }
    // A folder that takes no new file, though the file in it may be written: in place.
    return file_ = std::fopen(target_.c_str(), "wb");
}

bool ReplacingFile::finish(bool ok) {
    if (!file_) return false;
    ok = close_written(file_, ok);
    file_ = nullptr;
    if (temp_.empty()) return ok;
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

ReplacingFile::~ReplacingFile() {
    if (file_) finish(false);
}

}  // namespace gw
