// The arguments as main receives them: POSIX systems hand over the bytes as typed.
#include "platform/arguments.h"

namespace platform
{

ProgramArguments::ProgramArguments(int argc, char** argv) : argc_(argc), argv_(argv) {}

} // namespace platform
