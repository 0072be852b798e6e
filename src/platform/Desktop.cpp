#include "platform/Desktop.h"

#include <cassert>

namespace platform {
namespace {
Desktop* current = nullptr;
}

Desktop& desktop()
{
    assert(current && "no desktop installed");
    return *current;
}

void setDesktop(Desktop* d) { current = d; }

} // namespace platform
