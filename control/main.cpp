// Program entry: without arguments, one interactive conversion; with arguments, the command line.
#include "control/KELVANE7.h"
#include "control/cli.h"

int main(int argc, char** argv)
{
    if (argc > 1)
    {
        return cli::run_command_line(argc, argv);
    }
    kelvane4 Mydem;
    return Mydem.run_status;
}
