// What a run can leave behind, whatever front end shows it: screenshots at chosen
// virtual times, the speaker's sound, and state dumps at the program's checkpoints.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "held_frame.h"
#include "host_link.h"
#include "machine.h"
#include "options.h"
#include "output_file.h"
#include "render.h"
#include "shot_times.h"
#include "video_output.h"
#include "wav.h"

namespace gw::host {

// The video --record asks for: a GIF written here for a name ending in .gif, else an
// MP4 made by ffmpeg (record.h).
std::unique_ptr<VideoOutput> make_video_output(const std::string& path);

// At the end of a run: `save` each picture still pending whose time the run reached,
// and say of each later one (`option` names it) that it was not written. False if any
// was later.
bool finish_pending(ShotTimes& shots, std::uint64_t end_ns, const char* option,
                    const std::function<void(const Screenshot&)>& save);

// Keeps the frames around each requested time and saves the one shown at it: the
// last frame handed over at or before that moment.
class ScreenshotRecorder {
public:
    explicit ScreenshotRecorder(std::vector<Screenshot> shots);
    // Whether a frame at `t` may be one to save; it is handed over composed (frame) or
    // held, to be composed only if it is saved (shown).
    bool wants_frame(std::uint64_t t) const;
    void frame(const pc::Frame& f) { shown(pc::HeldFrame::of(f)); }
    void shown(const pc::HeldFrame& h);
    bool finish(std::uint64_t end_ns);  // saves what is still due; false on a failure
    bool failed() const { return failed_; }

private:
    bool save(const Screenshot& s);
    ShotTimes shots_;
    pc::HeldFrame last_;  // the last frame handed over
    bool failed_ = false;
};

// The speaker's sound as a WAV file, rendered and written at every retrace.
class AudioRecorder {
public:
    explicit AudioRecorder(std::string path) : path_(path), out_(std::move(path)) {}
    bool prepare();  // starts the file; false (said on standard error) if it cannot
    void start(const pc::Machine& m);  // the sound of this machine's speaker
    void until(std::uint64_t t);       // everything before virtual time t, written
    bool finish(const pc::Machine& m);
    static constexpr int kRate = 44100;

private:
    void check();
    std::string path_;
    OutputFile out_;
    WavWriter wav_;
    std::unique_ptr<pc::SpeakerRenderer> renderer_;
    std::vector<std::int16_t> samples_;
    bool said_ = false;
};

// DIR/NN-NAME/: page0.png, page1.png, page2.png (indexed, the DAC as palette),
// palette.txt (256 lines "index r g b", 6-bit) and state.json; and DIR/.glimwave-dump,
// the marker naming each folder the dump made, so that the next dump into DIR removes
// those and nothing else.
inline constexpr const char* kDumpMarker = ".glimwave-dump";

class DumpRecorder {
public:
    explicit DumpRecorder(std::string dir) : dir_(std::move(dir)) {}
    // Makes the folder, or checks that it holds nothing but an earlier dump (whose
    // folders clear() then removes): a run's dump is never mixed with another's.
    // 0, or the exit status (said on standard error): 2 when the folder holds anything
    // else, 1 when it cannot be made.
    int prepare();
    bool clear();  // false (said) when an earlier dump's folder cannot be removed
    bool checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state);
    void finish();  // the run has ended: the folder stays
    int count() const { return count_; }
    static std::string safe_name(const std::string& name);
    // The folders an earlier dump's marker names (none without a marker).
    static std::vector<std::string> marked_folders(const std::string& folder);
    // Whether a folder's entry is one a dump made: "NN-NAME" (or one being written,
    // ".NN-NAME.part-XXXXXX") that its marker names, a folder of nothing but a dump's
    // files.
    static bool dump_entry(const std::string& folder, const std::string& name, const std::vector<std::string>& marked);

private:
    bool mark(const std::string& folder);  // names it in the marker; false (said) when it cannot
    std::string dir_;
    int count_ = 0;
    std::vector<int> made_;  // the folders prepare made, as output_file.h keeps them
    std::vector<std::string> earlier_;  // an earlier dump's folders, to go
    // Their modes and their files', by the path inside the dump ("03-lines",
    // "03-lines/page0.png"): a checkpoint folder made anew under an earlier one's name
    // keeps them, as every other output keeps an existing file's mode.
    std::map<std::string, unsigned> earlier_modes_;
    void keep_earlier_modes(const std::string& folder);
    void give_earlier_modes(const std::string& folder, const std::string& name) const;
};

}  // namespace gw::host
