// --inspect T=FILE.png: the inspector's panel (common/inspector.h) as the PC stood at
// virtual second T, that is at the last vertical retrace at or before T (or at power-on,
// before the first), the moment the frame a screenshot at T shows was handed over.
// Written whole under a temporary name, as every output is.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine.h"
#include "options.h"

namespace gw::host {

class Inspector;

class InspectRecorder {
public:
    explicit InspectRecorder(std::vector<Screenshot> shots);
    ~InspectRecorder();
    void start(const pc::Machine& m);
    void retrace(const pc::Machine& m, std::uint64_t t);
    bool finish(std::uint64_t end_ns);  // saves what is still due; false on a failure

private:
    void hold(const pc::Machine& m);
    void save(const Screenshot& s);
    ShotTimes shots_;
    std::unique_ptr<Inspector> inspector_;
    bool failed_ = false;
};

}  // namespace gw::host
