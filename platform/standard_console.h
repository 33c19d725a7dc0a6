// The console device on the process's standard input and output, in the form of the system
// the program is built for (console_posix.cpp, console_windows.cpp).
#pragma once

#include "platform/console.h"

namespace platform
{

ConsoleDevice& standard_console();

} // namespace platform
