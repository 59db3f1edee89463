// A front end: what shows the PC's frames and plays its sound, and what records them.
// The start-up builds one, links it to the machine and calls the program.
#pragma once

#include <string>

#include "host_link.h"
#include "machine.h"

namespace gw::host {

class FrontEnd : public pc::HostLink {
public:
    // Before the program starts.
    virtual void start(pc::Machine& /*m*/) {}
    // The program marked a checkpoint; `library_state` is a JSON object of the
    // library's state as its public interface reports it.
    virtual void checkpoint(pc::Machine& /*m*/, const std::string& /*name*/,
                            const std::string& /*library_state*/) {}
    // After the program has returned. False when an output could not be written
    // (the reason is already on standard error).
    virtual bool finish(pc::Machine& /*m*/) { return true; }
};

}  // namespace gw::host
