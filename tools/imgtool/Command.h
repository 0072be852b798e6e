#pragma once
// imgtool commands register themselves by name; main() dispatches.

#include <functional>
#include <string>
#include <vector>

namespace imgtool {

using Args = std::vector<std::string>;
// Returns the exit status; throws to fail with a message (exit status 1).
using Handler = std::function<int(const Args&)>;

struct Registration {
    Registration(const char* name, const char* usage, Handler handler);
};

} // namespace imgtool
