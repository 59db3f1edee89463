#include "recorders.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

#include "messages.h"
#include "output_file.h"
#include "checkpoint.h"
#include "gif_recorder.h"
#include "png_file.h"
#include "record.h"
#include "render.h"
#include "wav.h"

namespace gw::host {

namespace fs = std::filesystem;

// ------------------------------------------------------------------- video

namespace {

// ffmpeg's video behind the same door as the GIF.
class FfmpegVideo final : public VideoOutput {
public:
    explicit FfmpegVideo(const std::string& path) : video_(path) {}
    bool prepare() override { return video_.prepare(); }
    void start(const pc::Machine& m) override { video_.start(m); }
    void frame(const pc::Frame& f) override { video_.frame(f); }
    bool finish(const pc::Machine& m) override { return video_.finish(m); }
    std::uint64_t slots_written() const override { return video_.slots_written(); }

private:
    VideoRecorder video_;
};

}  // namespace

std::unique_ptr<VideoOutput> make_video_output(const std::string& path) {
    if (GifRecorder::wanted_for(path)) return std::make_unique<GifRecorder>(path);
    return std::make_unique<FfmpegVideo>(path);
}

// -------------------------------------------------------------- screenshots

ScreenshotRecorder::ScreenshotRecorder(std::vector<Screenshot> shots) : shots_(std::move(shots)) {}

bool ScreenshotRecorder::wants_frame(std::uint64_t t) const { return shots_.near(t); }

bool ScreenshotRecorder::save(const Screenshot& s) {
    std::string error;
    std::vector<std::uint32_t> black;
    if (!last_) black.assign(320 * 240, 0);  // nothing shown yet: the screen is dark
    const pc::Frame f = last_ ? last_.frame() : pc::Frame{320, 240, black.data()};
    const bool ok = write_output(
        s.path,
        [&](const std::string& file, std::string& why) { return write_png_rgb(file, f.width, f.height, f.pixels, why); },
        error);
    if (ok) return true;
    say("--screenshot: " + error);
    failed_ = true;
    return false;
}

void ScreenshotRecorder::shown(const pc::HeldFrame& h) {
    // Every requested time before this frame was showing the previous one.
    shots_.take_before(h.time_ns(), [this](const Screenshot& s) { save(s); });
    last_ = h;
}

bool finish_pending(ShotTimes& shots, std::uint64_t end_ns, const char* option,
                    const std::function<void(const Screenshot&)>& save) {
    const std::vector<Screenshot> late = shots.finish(end_ns, save);
    for (const Screenshot& s : late) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s at %.3f s: the run ended at %.3f s; %s not written", option,
                      s.time_ns / 1e9, end_ns / 1e9, s.path.c_str());
        say(buf);
    }
    return late.empty();
}

bool ScreenshotRecorder::finish(std::uint64_t end_ns) {
    if (!finish_pending(shots_, end_ns, "--screenshot", [this](const Screenshot& s) { save(s); })) failed_ = true;
    return !failed_;
}

// -------------------------------------------------------------------- audio

bool AudioRecorder::prepare() {
    std::string error;
    if (!out_.open(error)) {
        said_ = true;
        say("--audio: " + error);
        return false;
    }
    if (wav_.open(out_.writing(), kRate)) return true;
    check();
    out_.discard();
    return false;
}

void AudioRecorder::start(const pc::Machine& m) {
    renderer_ = std::make_unique<pc::SpeakerRenderer>(const_cast<pc::Machine&>(m).speaker(), kRate);
}

void AudioRecorder::until(std::uint64_t t) {
    if (!renderer_ || said_) return;
    samples_.clear();
    renderer_->render_until(t, samples_);
    if (!wav_.write(samples_.data(), samples_.size())) check();
}

void AudioRecorder::check() {
    if (said_ || wav_.error().empty()) return;
    said_ = true;
    say("--audio: " + path_ + ": " + wav_.error());
}

bool AudioRecorder::finish(const pc::Machine& m) {
    until(m.now());
    bool ok = wav_.close();
    check();
    std::string error;
    if (ok && !out_.commit(error)) {
        say("--audio: " + error);
        ok = false;
    }
    out_.discard();
    return ok;
}

// -------------------------------------------------------------------- dumps

std::string DumpRecorder::safe_name(const std::string& name) { return checkpoint_safe_name(name); }

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool write_text(const std::string& path, const std::string& text, std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int err = errno;
    const bool closed = f && std::fclose(f) == 0;
    if (!written || !closed) why = std::strerror(written ? errno : err);
    return written && closed;
}

}  // namespace

// The marker's first line; each line after it names a folder the dump made.
constexpr const char* kMarkerHeading = "Checkpoint folders of a GLIMWAVE dump, which the next dump here replaces:";

std::vector<std::string> DumpRecorder::marked_folders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path marker = fs::path(folder) / kDumpMarker;
    if (!fs::is_regular_file(fs::symlink_status(marker, ec))) return names;
    std::istringstream in(read_text(marker.string()));
    std::string line;
    if (!std::getline(in, line) || line != kMarkerHeading) return names;
    while (std::getline(in, line))
        if (!line.empty()) names.push_back(line);
    return names;
}

bool DumpRecorder::dump_entry(const std::string& folder, const std::string& name,
                              const std::vector<std::string>& marked) {
    auto digits = [](const std::string& t, std::size_t from, std::size_t to) {
        if (to <= from || to > t.size()) return false;
        for (std::size_t i = from; i < to; ++i)
            if (t[i] < '0' || t[i] > '9') return false;
        return true;
    };
    std::string numbered = name;
    if (name.size() > 1 && name[0] == '.') {  // a folder a run was writing when it stopped
        const auto part = name.rfind(".part-");
        if (part == std::string::npos || name.size() != part + 12) return false;
        numbered = name.substr(1, part - 1);
    }
    const auto dash = numbered.find('-');
    if (dash == std::string::npos || dash < 2 || !digits(numbered, 0, dash) || dash + 1 >= numbered.size() ||
        safe_name(numbered.substr(dash + 1)) != numbered.substr(dash + 1))
        return false;
    // Only what the dump itself made: a folder its marker names.
    if (std::find(marked.begin(), marked.end(), numbered) == marked.end()) return false;
    std::error_code ec;
    const fs::path p = fs::path(folder) / name;
    if (!fs::is_directory(fs::symlink_status(p, ec))) return false;
    for (const auto& e : fs::directory_iterator(p, ec)) {
        const std::string f = e.path().filename().string();
        if (!e.is_regular_file(ec) || e.is_symlink(ec) ||
            std::find(std::begin(kDumpFiles), std::end(kDumpFiles), f) == std::end(kDumpFiles))
            return false;
    }
    return !ec;
}

int DumpRecorder::prepare() {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir_, ec)) || fs::is_directory(dir_, ec)) {
        if (!fs::is_directory(dir_, ec)) {
            say("--dump: " + dir_ + " is not a folder");
            return 1;
        }
        const std::vector<std::string> marked = marked_folders(dir_);
        for (const auto& e : fs::directory_iterator(dir_, ec)) {
            const std::string name = e.path().filename().string();
            if (name == kDumpMarker && fs::is_regular_file(fs::symlink_status(e.path(), ec))) continue;
            if (!dump_entry(dir_, name, marked)) {
                say("--dump: " + dir_ + " holds '" + name +
                    "', which is not an earlier dump's: give a new folder, an empty one or an earlier dump");
                return 2;
            }
            earlier_.push_back((fs::path(dir_) / name).string());
        }
        if (ec) {
            say("--dump: cannot read the folder " + dir_ + ": " + ec.message());
            return 1;
        }
        return 0;
    }
    // The folders missing on the way, made outermost first and noted, so that a run
    // refused at start-up or stopped by a crash leaves none of them behind empty.
    std::vector<fs::path> missing;
    for (fs::path p = fs::path(dir_).lexically_normal(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && ec) break;
        made_.push_back(note_made_folder(it->string()));
    }
    if (ec || !fs::is_directory(dir_)) {
        say("--dump: cannot make the folder " + dir_ + ": " + (ec ? ec.message() : "it is not a folder"));
        return 1;
    }
    return 0;
}

void DumpRecorder::keep_earlier_modes(const std::string& folder) {
    struct stat st;
    const std::string name = fs::path(folder).filename().string();
    if (name.empty() || name[0] == '.' || lstat(folder.c_str(), &st) != 0) return;  // a half-made one: no modes
    earlier_modes_[name] = st.st_mode & 07777;
    for (const char* file : kDumpFiles)
        if (lstat((fs::path(folder) / file).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            earlier_modes_[name + "/" + file] = st.st_mode & 07777;
}

// `folder` holds the files of the checkpoint folder to be called `name`.
void DumpRecorder::give_earlier_modes(const std::string& folder, const std::string& name) const {
    for (const char* file : kDumpFiles) {
        const auto m = earlier_modes_.find(name + "/" + file);
        if (m != earlier_modes_.end()) chmod((fs::path(folder) / file).c_str(), mode_t(m->second));
    }
    const auto m = earlier_modes_.find(name);
    if (m != earlier_modes_.end()) chmod(folder.c_str(), mode_t(m->second));
}

bool DumpRecorder::clear() {
    for (const std::string& folder : earlier_) {
        std::error_code ec;
        keep_earlier_modes(folder);
        fs::remove_all(folder, ec);
        if (ec) {
            say("--dump: cannot remove the earlier dump's " + folder + ": " + ec.message());
            return false;
        }
    }
    earlier_.clear();
    // The marker, anew: from here on it names each folder before the folder is made.
    std::string error;
    if (!write_output((fs::path(dir_) / kDumpMarker).string(), [](const std::string& path, std::string& why) {
            return write_text(path, std::string(kMarkerHeading) + "\n", why);
        }, error)) {
        say("--dump: cannot write " + error);
        return false;
    }
    return true;
}

bool DumpRecorder::mark(const std::string& folder) {
    const std::string marker = (fs::path(dir_) / kDumpMarker).string();
    std::FILE* f = std::fopen(marker.c_str(), "ab");
    const std::string line = folder + "\n";
    const bool written = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    const int err = errno;
    const bool closed = f && std::fclose(f) == 0;
    if (written && closed) return true;
    say("--dump: cannot write " + marker + ": " + std::strerror(written ? errno : err));
    return false;
}

void DumpRecorder::finish() {
    for (int handle : made_) forget_folder(handle);
    made_.clear();
}

bool DumpRecorder::checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) {
    ++count_;
    const fs::path final_folder = fs::path(dir_) / checkpoint_folder(count_, name);
    if (!mark(final_folder.filename().string())) return false;
    // Written whole under a name of its own, then given its name.
    OutputFolder out(final_folder.string());
    std::string error;
    if (!out.open(error)) {
        say("--dump: cannot make " + error);
        return false;
    }
    const fs::path folder = out.writing();
    const pc::Vga& vga = m.vga();
    std::array<std::uint8_t, 768> pal8{};
    for (int i = 0; i < 256; ++i) {
        const auto c = vga.dac(i);
        for (int k = 0; k < 3; ++k) pal8[3 * i + k] = std::uint8_t((c[k] << 2) | (c[k] >> 4));
    }
    bool ok = true;
    std::vector<std::uint8_t> pixels(320 * 240);
    for (int p = 0; p < 3; ++p) {
        vga.page_pixels(std::uint16_t(p * 0x4B00), pixels.data());
        const std::string path = (folder / ("page" + std::to_string(p) + ".png")).string();
        if (ok && !write_png_indexed(path, 320, 240, pixels.data(), pal8, error)) {
            say("--dump: cannot write " + (final_folder / ("page" + std::to_string(p) + ".png")).string() + ": " +
                error);
            ok = false;
        }
    }
    // What the page's checkpoints hold too (common/checkpoint.h).
    for (auto [file, text] : {std::pair{"palette.txt", palette_text(vga)},
                              std::pair{"state.json", checkpoint_state_json(m, name, count_, library_state)}}) {
        if (!ok) break;
        std::FILE* f = std::fopen((folder / file).c_str(), "wb");
        const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        const int err = errno;
        const bool closed = f && std::fclose(f) == 0;
        if (!written || !closed) {
            say("--dump: cannot write " + (final_folder / file).string() + ": " + std::strerror(written ? errno : err));
            ok = false;
        }
    }
    if (ok) give_earlier_modes(folder.string(), final_folder.filename().string());
    if (ok && !out.commit(error)) {
        say("--dump: cannot write " + error);
        ok = false;
    }
    return ok;
}

}  // namespace gw::host
