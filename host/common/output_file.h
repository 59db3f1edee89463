// Outputs that are whole or absent. Each file is written under a temporary name beside
// its own (".NAME.part-XXXXXX", in the same folder, so that the rename stays on one
// disk) and given its name only when complete; an output that fails, a run stopped by
// a crash and a run refused at start-up leave no file under the name asked for.
//
// A name that is a device or a pipe (/dev/full, /dev/stdout) is written directly; a
// symbolic link is followed, and the file it names is replaced, or made when it is not
// there yet: the link stays.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace gw::host {

class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file. False, with `error` ("PATH: reason"), when the folder
    // cannot take it.
    bool open(std::string& error);
    const std::string& path() const { return path_; }
    // Where to write: the temporary file once open, else the name itself.
    const std::string& writing() const { return temp_.empty() ? path_ : temp_; }
    // The file takes its name. False, with `error`, when the rename fails.
    bool commit(std::string& error);
    // What was written goes. Does nothing after commit.
    void discard();

private:
    std::string path_, target_, temp_;
    int slot_ = -1;
};

// A whole file written as an output: `write` writes it to the name it is given and
// sets the reason when it cannot. False, with `error` ("PATH: reason"), on a failure.
bool write_output(const std::string& path, const std::function<bool(const std::string&, std::string&)>& write,
                  std::string& error);

// A folder written whole the same way: ".NAME.part-XXXXXX" beside it, renamed when
// complete. The files in it are the ones `kDumpFiles` names.
class OutputFolder {
public:
    explicit OutputFolder(std::string path) : path_(std::move(path)) {}
    ~OutputFolder() { discard(); }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    bool open(std::string& error);
    const std::string& writing() const { return temp_; }
    bool commit(std::string& error);
    void discard();

private:
    std::string path_, temp_;
    int slot_ = -1;
};

// The names a state dump's folder holds.
inline constexpr const char* kDumpFiles[] = {"page0.png", "page1.png", "page2.png", "palette.txt", "state.json"};

// A folder the run made (for --dump), removed again if it is still empty should the
// run be refused or crash. Returns a handle for forget_folder, once the run has ended.
int note_made_folder(const std::string& path);
void forget_folder(int handle);

// The encoder the run started, stopped if the run crashes.
void keep_child(pid_t pid);

// A request to stop the run (Ctrl+C, SIGTERM), noted by the start-up's handler: an
// encoder that takes no data then is given up at once rather than waited on.
void note_stop_asked(bool asked);  // async-signal-safe
bool stop_asked();

// For a signal handler (it only unlinks, removes empty folders and kills): removes every
// temporary file and folder of the run and the folders it made, and stops the encoder.
void abandon_outputs_now();

}  // namespace gw::host
