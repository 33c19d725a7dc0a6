// Program entry: without arguments, one interactive conversion; with arguments, the command line.
#include "cli/cli.h"
#include "control/KELVANE7.h"
#include "platform/descriptor_names.h"
#include "platform/files.h"

int main(int argc, char** argv)
{
    platform::open_missing_standard_streams();
    if (argc > 1)
    {
        return cli::run_command_line(argc, argv);
    }
    kelvane4 Mydem;
    return Mydem.run_result.failed() ? 1 : 0;
}
