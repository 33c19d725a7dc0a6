// The allocation hook; unset in normal runs.
#include "platform/memory.h"

namespace platform
{

AllocationGate g_allocation_gate = nullptr;

} // namespace platform
