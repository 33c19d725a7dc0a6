// The console device on the process's standard input and output, in the form of the system
// the program is built for (the POSIX one is in console.cpp).
#pragma once

#include "platform/console.h"

namespace platform
{

ConsoleDevice& standard_console();

} // namespace platform
