// Program entry: without arguments, one interactive conversion; with arguments, the command line.
#include <new>

#include "cli/cli.h"
#include "core/KELVANE7.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/descriptor_names.h"
#include "platform/files.h"

// The dialogue's converter lives on this stack, which may be no larger than 1 MiB (a Windows
// main thread's); its grids and buffers are on the heap.
static_assert(sizeof(kelvane4) <= 16384, "the converter is too large for a thread's stack");

int main(int argc, char** argv)
{
    platform::open_missing_standard_streams();
    platform::ProgramArguments arguments(argc, argv);
    if (arguments.count() > 1)
    {
        return cli::run_command_line(arguments.count(), arguments.values());
    }
    try
    {
        kelvane4 Mydem;
        return Mydem.run_result.failed() ? 1 : 0;
    }
    catch (const std::bad_alloc&)
    {
        // Memory ran out while the converter was made or ran: what it had begun goes as it
        // unwinds, the DEM's temporary file with it.
        platform::print("Not enough memory to convert the transfer; no DEM written.");
        platform::end_line();
        return 1;
    }
}
