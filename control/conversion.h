// One conversion without dialogue, as the command line asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/run_result.h"
#include "dem/record_ends.h"
#include "platform/files.h"
#include "shade/hillshade.h"

class kelvane4;

namespace control
{

// What a conversion that wrote its DEM tells beyond its result, for the command line's
// summary line and preview picture.
struct ConversionDetails
{
    // Set by the caller: fill preview as well.
    bool want_preview = false;

    std::int32_t rows = 0; // rows of the grid
    char datatype = 0;     // DDSH elevation type: 'I' BI16, 'F' BFP32
    // The DEM's first bytes, its Type A record: type_a_size of them.
    std::array<std::uint8_t, platform::OutFile::kHeadSize> type_a{};
    std::size_t type_a_size = 0;
    shade::Grid preview; // the grid the Type B records were written from
    // True when memory for preview ran out; preview is then empty.
    bool preview_no_memory = false;
};

// The output is opened first, so that an output that cannot be created fails before any
// input is read; then the transfer is converted into it. A conversion that does not end
// with the whole DEM written leaves no DEM, and an existing file of the output's name as
// it was.
class Conversion
{
  public:
    // output: the DEM file, "-" for standard output.
    explicit Conversion(const std::string& output);
    ~Conversion();
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Opens the output (for a regular file, a temporary file beside it); false, with the
    // failure in result, when it cannot be created.
    bool open_output(RunResult& result);
    // The DEM, once written whole, waits as a temporary file for put_output_in_place(), so
    // that it takes its name only together with another output (the preview picture).
    void hold_output();
    // Puts a held DEM in place; false, with the failure in result, when it cannot be.
    bool put_output_in_place(RunResult& result);
    // Another file the run writes: a module of that name fails the run like the output's.
    void add_other_output(const std::string& path);
    // The module file read for its module (prefix and a suffix in some case), whatever
    // other case of the name is there too.
    void read_module_as(const std::string& path);
    // Converts the transfer whose module files are named prefix (path and four digits) and
    // a module suffix in either case into the output. The readers' messages go to the
    // console; a failure is only returned, never printed.
    // z_steps: steps of the z resolution per elevation unit (1, 10 or 100); record_ends:
    // what follows each 1024-character unit (none by default, as on the command line). When
    // the DEM was written and details is not null, details is filled in.
    RunResult convert(const std::string& prefix, std::int32_t z_steps = 1,
                      dem::RecordEnds record_ends = dem::RecordEnds::kNone,
                      ConversionDetails* details = nullptr);

  private:
    std::unique_ptr<kelvane4> converter_;
    bool hold_ = false;
    std::vector<std::string> other_outputs_;
    std::string named_module_;
};

// open_output, then convert.
RunResult convert(const std::string& prefix, const std::string& output, std::int32_t z_steps = 1,
                  dem::RecordEnds record_ends = dem::RecordEnds::kNone,
                  ConversionDetails* details = nullptr);

} // namespace control
