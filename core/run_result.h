// How a run ended: what failed, the file it failed on, and the message that says so.
#pragma once

#include <string>

namespace control
{

struct RunResult
{
    enum class Failure
    {
        kNone,       // the DEM was written
        kModule,     // a module file opens under neither of its names
        kSameFile,   // the output is one of the input files
        kInputEnded, // console input ended while a prompt waited for an answer
        kGrid,       // LDEF declares a grid larger than any transfer's
        kMemory,     // a grid did not fit in memory
        kData,       // the data cannot be converted as asked (file and message say why)
        kTransfer,   // the modules are no transfer (file and message say which and why)
        kRead,       // reading a module failed (not its end: an I/O error)
        kCreate,     // the DEM file cannot be created
        kField,      // a value too long for its DEM field was written as asterisks
        kWrite       // writing the DEM failed
    };

    Failure failure = Failure::kNone;
    // The module or DEM file the failure concerns ("-" for standard output); empty when
    // it concerns none.
    std::string file;
    // What went wrong, without the file and the system's reason: "cannot write the DEM".
    std::string message;
    // errno of the system call that failed, 0 when the failure was not the system's.
    int error_number = 0;

    bool failed() const
    {
        return failure != Failure::kNone;
    }
};

} // namespace control
