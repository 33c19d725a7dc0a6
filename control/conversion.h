// One conversion without dialogue, as the command line asks for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/record_ends.h"
#include "core/run_result.h"
#include "platform/tiff.h"

class kelvane4;

namespace control
{

class FolderNames;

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
    bool open_output(control::RunResult& result);
    // The DEM, once written whole, waits as a temporary file for put_output_in_place(), so
    // that it takes its name only together with another output (the preview picture).
    void hold_output();
    // Puts a held DEM in place; false, with the failure in result, when it cannot be.
    bool put_output_in_place(control::RunResult& result);
    // Another file the run writes: a module of that name fails the run like the output's.
    void add_other_output(const std::string& path);
    // The output is a GeoTIFF of the grid instead of the DEM, compressed so.
    void write_geotiff(platform::TiffCompression compression)
    {
        geotiff_ = true;
        compression_ = compression;
    }
    // The module file read for its module (prefix and a suffix in some case), whatever
    // other case of the name is there too.
    void read_module_as(const std::string& path);
    // The names of the modules' folder as a listing of it already gave them: the modules are
    // looked up in them instead of a new listing.
    void look_up_modules_in(const FolderNames& folder);
    // Converts the transfer whose module files are named prefix (path and four digits) and
    // a module suffix in either case into the output (the DEM, or the GeoTIFF). The readers'
    // messages go to the console; a failure is only returned, never printed. z_steps: steps of the
    // z resolution per elevation unit (1, 10 or 100); record_ends: what follows each 1024-character
    // unit (none by default, as on the command line).
    control::RunResult convert(const std::string& prefix, std::int32_t z_steps = 1,
                               dem::RecordEnds record_ends = dem::RecordEnds::kNone);
    // The converter, read only: once convert() has written the DEM, its values (the grid,
    // the header's values) say what was converted.
    const kelvane4& converter() const
    {
        return *converter_;
    }

  private:
    // Finds the file of each module and names it in the converter; on the first module that
    // cannot be read, or that is an output of the run, the failure is reported.
    void name_modules(const std::string& prefix);

    std::unique_ptr<kelvane4> converter_;
    bool hold_ = false;
    std::vector<std::string> other_outputs_;
    std::string named_module_;
    std::unique_ptr<FolderNames> folder_;
    bool geotiff_ = false;
    platform::TiffCompression compression_ = platform::TiffCompression::kLzw;

    // Writes the converted grid as a GeoTIFF into the open output and closes it, recording a
    // failure in the converter's result.
    void write_grid_output();
};

// The file an output is: standard output ("-") as /dev/stdout, to compare with other files.
std::string output_place(const std::string& output);

} // namespace control
