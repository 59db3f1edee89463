#include "headless.h"

namespace gw::host {

HeadlessFrontEnd::HeadlessFrontEnd(const Options& options) : screenshots_(options.screenshots) {
    if (!options.audio_path.empty()) audio_.emplace(options.audio_path);
    if (!options.dump_dir.empty()) dump_.emplace(options.dump_dir);
}

bool HeadlessFrontEnd::prepare() { return !dump_ || dump_->prepare(); }

bool HeadlessFrontEnd::wants_frame(std::uint64_t t) { return screenshots_.wants_frame(t); }

void HeadlessFrontEnd::frame(const pc::Frame& f) { screenshots_.frame(f); }

void HeadlessFrontEnd::start(pc::Machine& /*m*/) {}

void HeadlessFrontEnd::checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) {
    if (dump_ && !dump_->checkpoint(m, name, library_state)) ok_ = false;
}

bool HeadlessFrontEnd::finish(pc::Machine& m) {
    bool ok = ok_;
    if (!screenshots_.finish(m.now())) ok = false;
    if (audio_ && !audio_->finish(m)) ok = false;
    return ok;
}

}  // namespace gw::host
