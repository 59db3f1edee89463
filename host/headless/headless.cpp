#include "headless.h"

#include <cstdlib>
#include <cstring>

#include "output_file.h"

namespace gw::host {

HeadlessFrontEnd::HeadlessFrontEnd(const Options& options)
    : screenshots_(options.screenshots), inspections_(options.inspections) {
    if (!options.audio_path.empty()) audio_.emplace(options.audio_path);
    if (!options.dump_dir.empty()) dump_.emplace(options.dump_dir);
    if (!options.record_path.empty()) video_ = make_video_output(options.record_path);
    if (!options.contact_sheet_path.empty()) sheet_.emplace(options.contact_sheet_path);
    const char* every = std::getenv("GLIMWAVE_COMPOSE_EVERY_FRAME");
    every_frame_ = every && *every && std::strcmp(every, "0") != 0;
}

int HeadlessFrontEnd::prepare() {
    int status = dump_ ? dump_->prepare() : 0;
    if (status == 0 && !((!sheet_ || sheet_->prepare()) && (!audio_ || audio_->prepare()) &&
                         (!video_ || video_->prepare()) && (!dump_ || dump_->clear())))
        status = 1;
    if (status == 0) return 0;
    // Refused: nothing of the run is left behind.
    video_.reset();
    abandon_outputs_now();
    return status;
}

bool HeadlessFrontEnd::wants_frame(std::uint64_t t) {
    return video_ || (every_frame_ && (sheet_ || screenshots_.wants_frame(t)));
}

bool HeadlessFrontEnd::holds_frame(std::uint64_t t) {
    return (sheet_ && sheet_->keeps_frames()) || screenshots_.wants_frame(t);
}

void HeadlessFrontEnd::held_frame(const pc::HeldFrame& h) {
    if (screenshots_.wants_frame(h.time_ns())) screenshots_.shown(h);
    if (sheet_) sheet_->shown(h);
}

void HeadlessFrontEnd::frame(const pc::Frame& f) {
    if (video_) video_->frame(f);
    const pc::HeldFrame copy = pc::HeldFrame::of(f);  // one copy for both
    screenshots_.shown(copy);
    if (sheet_) sheet_->shown(copy);
}

void HeadlessFrontEnd::retrace(std::uint64_t time_ns) {
    if (audio_) audio_->until(time_ns);
    if (machine_) inspections_.retrace(*machine_, time_ns);
}

void HeadlessFrontEnd::start(pc::Machine& m) {
    machine_ = &m;
    inspections_.start(m);
    if (audio_) audio_->start(m);
    if (video_) video_->start(m);
}

void HeadlessFrontEnd::checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) {
    if (dump_ && !dump_->checkpoint(m, name, library_state)) ok_ = false;
    if (sheet_) sheet_->checkpoint(name, m.now());
}

bool HeadlessFrontEnd::finish(pc::Machine& m) {
    bool ok = ok_;
    if (!screenshots_.finish(m.now())) ok = false;
    if (!inspections_.finish(m.now())) ok = false;
    machine_ = nullptr;
    if (audio_ && !audio_->finish(m)) ok = false;
    if (video_ && !video_->finish(m)) ok = false;
    if (sheet_ && !sheet_->finish()) ok = false;
    if (dump_) dump_->finish();
    return ok;
}

}  // namespace gw::host
