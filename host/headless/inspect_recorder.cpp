#include "inspect_recorder.h"

#include <algorithm>
#include <cstdio>

#include "inspector.h"
#include "messages.h"
#include "output_file.h"
#include "png_file.h"
#include "recorders.h"

namespace gw::host {

InspectRecorder::InspectRecorder(std::vector<Screenshot> shots) : shots_(std::move(shots)) {
    if (!shots_.empty()) inspector_ = std::make_unique<Inspector>();
}

InspectRecorder::~InspectRecorder() = default;

void InspectRecorder::hold(const pc::Machine& m) { inspector_->draw(m, read_library_view()); }

void InspectRecorder::start(const pc::Machine& m) {
    if (!shots_.empty()) hold(m);
}

void InspectRecorder::retrace(const pc::Machine& m, std::uint64_t t) {
    // What was asked for before this retrace stood as the panel last drawn shows it.
    shots_.take_before(t, [this](const Screenshot& s) { save(s); });
    if (shots_.empty()) return;
    // Drawn at each retrace that may be the last before the next time asked for: the
    // one whose successor comes after it, and, should the timing change on the way,
    // the few before it.
    const std::uint64_t want = shots_.next().time_ns;
    if (want - t < ShotTimes::kMargin || m.vga().next_retrace_after(t) > want) hold(m);
}

void InspectRecorder::save(const Screenshot& s) {
    std::string error;
    const Canvas& c = inspector_->canvas();
    if (write_output(
            s.path,
            [&](const std::string& file, std::string& why) {
                return write_png_rgb(file, c.width(), c.height(), c.data(), why);
            },
            error))
        return;
    say("--inspect: " + error);
    failed_ = true;
}

bool InspectRecorder::finish(std::uint64_t end_ns) {
    if (!finish_pending(shots_, end_ns, "--inspect", [this](const Screenshot& s) { save(s); })) failed_ = true;
    return !failed_;
}

}  // namespace gw::host
