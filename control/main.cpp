// Program entry: without arguments, one interactive conversion.
#include "control/KELVANE7.h"

int main()
{
    kelvane4 Mydem;
    return Mydem.run_status;
}
