// The headless front end: no window, no sound device. The virtual clock runs free, as
// fast as the host computes, and the run leaves what the options ask for.
#pragma once

#include <memory>
#include <optional>

#include "frontend.h"
#include "options.h"
#include "contact_sheet.h"
#include "inspect_recorder.h"
#include "recorders.h"
#include "video_output.h"

namespace gw::host {

class HeadlessFrontEnd : public FrontEnd {
public:
    explicit HeadlessFrontEnd(const Options& options);

    bool wants_frame(std::uint64_t t) override;
    void frame(const pc::Frame& f) override;
    bool holds_frame(std::uint64_t t) override;
    void held_frame(const pc::HeldFrame& h) override;
    void retrace(std::uint64_t time_ns) override;
    void start(pc::Machine& m) override;
    void checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) override;
    bool finish(pc::Machine& m) override;

    // Makes the dump folder, starts the files and the video encoder: 0, or the exit
    // status when the run cannot start (said on standard error), having left nothing.
    int prepare();
    // Frames of the video written so far (0 without one).
    std::uint64_t video_frames() const { return video_ ? video_->slots_written() : 0; }

private:
    ScreenshotRecorder screenshots_;
    InspectRecorder inspections_;
    const pc::Machine* machine_ = nullptr;
    std::optional<AudioRecorder> audio_;
    std::optional<DumpRecorder> dump_;
    std::unique_ptr<VideoOutput> video_;
    std::optional<ContactSheet> sheet_;
    // GLIMWAVE_COMPOSE_EVERY_FRAME set (to anything but 0): every frame is composed at
    // its retrace, none held for later, as a check that holding changes no output.
    bool every_frame_ = false;
    bool ok_ = true;
};

}  // namespace gw::host
