// Allocation limit for tests; unlimited in normal runs.
#include "platform/memory.h"

namespace platform
{

long g_allocations_left = -1;

} // namespace platform
