// The converter object: starting values, the conversion run in its fixed order, the end.
// Defines: kelvane4::kelvane4() kelvane4::kelvane4(NoRun) set_starting_values
//          kelvane4::~kelvane4() report_failure read_failed report_problem stopped_by_problem
//          open_output_path read_grid_header make_grids read_elevations check_elevations
//          open_dem write_dem ContainerFunction
#include "core/KELVANE7.h"

#include <cstring>
#include <string>

#include "core/elevation.h"
#include "core/elevation_range.h"
#include "core/z_resolution.h"
#include "grid/row_tables.h"
#include "platform/console.h"
#include "platform/memory.h"

namespace
{

// The largest grid side accepted. A 7.5-minute quadrangle at 10 m has about 1400 rows by
// 1150 columns; a grid declared far larger would take gigabytes of memory and disk.
constexpr std::int16_t kLargestGridSide = 4096;

// The line naming the grid LDEF declared when it is larger than any transfer's, with the
// counts as LDEF's texts give them.
std::string grid_too_large_text(std::int64_t rows, std::int64_t columns)
{
    return "LDEF declares a grid of " + std::to_string(rows) + " rows and " +
           std::to_string(columns) + " columns, more than " + std::to_string(kLargestGridSide) +
           " of either; no DEM written.";
}

// True when some cell of the first rows rows holds an elevation, one the Type B record writes
// as such: neither void nor fill by the void rule.
bool holds_elevation(std::int16_t* const* grid, int rows, int columns)
{
    for (int r = 0; r < rows; ++r)
    {
        const std::int16_t* row = grid[r];
        for (int c = 0; c < columns; ++c)
        {
            if (!dem::is_void_elevation(row[c]))
            {
                return true;
            }
        }
    }
    return false;
}

} // namespace

kelvane4::kelvane4()
{
    set_starting_values();
    dialogue = true;
    Write_Banner();
    ContainerFunction();
}

kelvane4::kelvane4(NoRun)
{
    set_starting_values();
    dialogue = false;
}

void kelvane4::set_starting_values()
{
    raw_array = nullptr;
    std::memset(outfileBuffer, 0, sizeof outfileBuffer);
    std::memset(file_prefix, 0, sizeof file_prefix);
    datatype = 0;
    ddr_bytes = record_bytes = data_pointer = data_elements = data_offset = 0;
    nrows = ncols = row_index = 0;
    max_elevation = dem::kEmptyMax;
    min_elevation = dem::kEmptyMin;
    elements_field_width = data_offset_width = 0;
    leader_id = 0;
    signbit = exponent = 0;
    mantissa = result = 0.0L;
    FourBytes = 0;
    sw_cornerx = nw_cornerx = ne_cornerx = se_cornerx = 0.0F;
    sw_cornery = nw_cornery = ne_cornery = se_cornery = 0.0F;
    utm_zone = column_index = number_elevation_values = 0;
    // Nothing in a transfer fills the datum; five zero bytes select the NGVD/NAD text.
    std::memset(datum, 0, sizeof datum);
    basex_float = basey_float = 0.0F;
    grid_spacing = 0;
    run_result = control::RunResult();
    rows_read = 0;
    miscounted_records = miscounted_fewest = miscounted_most = 0;
    short_records = 0;
    missing_values = 0;
    surplus_rows = 0;
    cel0_record_number = 0;
    cel0_number_width = 0;
    damaged_records = 0;
    cel0_lost = false;
    ldef_rows = ldef_cols = 0;
    horizontal_datum = HorizontalDatum::kUnknown;
    vertical_datum = VerticalDatum::kUnknown;
    elevation_unit = ElevationUnit::kUnknown;
    z_steps = 1;
    record_ends = dem::RecordEnds::kCrLf;
    scaled_array = nullptr;
    profile_band_first = -1;
    profile_band_width = 0;
    profile_band_rows = 0;
    profile_band_grid = nullptr;
    profile_band = nullptr;
    scaled_min_elevation = dem::kEmptyScaledMin;
    scaled_max_elevation = dem::kEmptyScaledMax;
    column_low_keys = column_high_keys = nullptr;
    scaled_column_min = scaled_column_max = nullptr;
    grid_output = false;
    value_grid = nullptr;
}

kelvane4::~kelvane4()
{
    infile1.close();
    // Open here only when the run stopped before the DEM was whole: nothing is kept.
    outfile1.abandon();
    // A run that stopped early may still hold its working grids.
    grid::release(*this, raw_array, nrows, &kelvane4::de_allocate);
    grid::release(*this, scaled_array, nrows, &kelvane4::de_allocate3);
    platform::delete_array(profile_band);
    platform::release_block(value_grid);
    if (dialogue)
    {
        platform::print("Press any key to continue");
        platform::end_line();
        platform::wait_key();
        platform::print("Done");
        platform::end_line();
    }
}

void kelvane4::report_failure(control::RunResult::Failure what, const std::string& file,
                              const std::string& message, int error_number)
{
    run_result.failure = what;
    run_result.file = file;
    run_result.message = message;
    run_result.error_number = error_number;
    if (dialogue)
    {
        print_failure();
    }
}

bool kelvane4::read_failed()
{
    if (infile1.read_error() == 0)
    {
        return false;
    }
    report_failure(control::RunResult::Failure::kRead, infile1.read_error_name(), "cannot read",
                   infile1.read_error());
    return true;
}

void kelvane4::report_problem(const std::string& file, const std::string& message, ProblemLine line)
{
    if (line == ProblemLine::kPrinted)
    {
        platform::print(message.c_str());
        platform::end_line();
    }
    if (!run_result.failed())
    {
        run_result.failure = control::RunResult::Failure::kTransfer;
        run_result.file = file;
        run_result.message = "not a transfer: " + message;
        run_result.error_number = 0;
    }
}

bool kelvane4::stopped_by_problem()
{
    return !dialogue && run_result.failure == control::RunResult::Failure::kTransfer;
}

bool kelvane4::open_output_path()
{
    const bool opened =
        output_path == "-" ? outfile1.open_stdout() : outfile1.open(output_path.c_str());
    if (!opened)
    {
        report_failure(control::RunResult::Failure::kCreate, output_path, "cannot create",
                       outfile1.error_number());
    }
    return opened;
}

// The grid's type, size and spacing from DDSH, LDEF and IREF; false when the run ends there.
bool kelvane4::read_grid_header()
{
    datatype = get_datatype();
    get_rows_cols2();
    if (ldef_rows == kNoCount || ldef_cols == kNoCount)
    {
        report_problem(ldef_fileBuffer, std::string("the LDEF ") +
                                            (ldef_rows == kNoCount ? "row" : "column") +
                                            " count is not a number");
    }
    else if (ldef_rows <= 0 || ldef_cols <= 0)
    {
        report_problem(ldef_fileBuffer,
                       "LDEF declares " + std::to_string(ldef_rows) + " rows and " +
                           std::to_string(ldef_cols) + " columns",
                       ProblemLine::kNotPrinted);
    }
    grid_spacing = get_xy_spacing();
    return !read_failed() && !stopped_by_problem();
}

// The working grids for the declared rows and columns; false, with the reason given, when
// they cannot be had.
bool kelvane4::make_grids()
{
    if (ldef_rows > kLargestGridSide || ldef_cols > kLargestGridSide)
    {
        report_failure(control::RunResult::Failure::kGrid, "",
                       grid_too_large_text(ldef_rows, ldef_cols));
        return false;
    }
    if (!setup_array(nrows, ncols))
    {
        // The grid code has reported why.
        return false;
    }
    return setup_scaled_array() && setup_value_grid();
}

// Every CEL0 row into the grid, up to the rows declared or the end of the file.
void kelvane4::read_elevations()
{
    strip_cel0_ddr();
    row_index = 0;
    platform::print_lines("\ncomputing.....\n");
    if (grid_spacing == 1)
    {
        platform::print_lines("\nDecoding 10m BFP(32) elevations.\n\n"
                              "This will take a minute or two because of the large number\n"
                              "of elevations in the file.\n\n");
    }
    rows_read = 0;
    for (int i = 0; i < nrows; ++i)
    {
        // Reading stops where the file does; the rows not reached stay void.
        if (infile1.at_end())
        {
            break;
        }
        get_data(row_index);
        if (!infile1.eof())
        {
            ++rows_read;
        }
        row_index = static_cast<std::int16_t>(row_index + 1);
    }
}

// What the rows read tell about the transfer; false when the run ends there.
bool kelvane4::check_elevations()
{
    if (cel0_lost && rows_read < nrows)
    {
        report_problem(cel0_fileBuffer,
                       "no CEL0 record can be found after " +
                           (rows_read == 0 ? std::string("the data descriptive record")
                                           : "row " + std::to_string(rows_read)),
                       ProblemLine::kNotPrinted);
    }
    else if (nrows > 0 && rows_read == 0)
    {
        report_problem(cel0_fileBuffer, "no CEL0 row could be read", ProblemLine::kNotPrinted);
    }
    else if (!run_result.failed() && !holds_elevation(raw_array, nrows, ncols))
    {
        report_problem(cel0_fileBuffer, "the grid holds no elevation");
    }
    // Rows beyond those declared are worth a word only about a grid that is a transfer's.
    if (rows_read == nrows && !run_result.failed())
    {
        count_surplus_rows();
    }
    if (read_failed() || stopped_by_problem())
    {
        return false;
    }
    if (rows_read < nrows)
    {
        // A notice: a quiet command line shows it too.
        platform::begin_notice();
        platform::print("CEL0 module holds ");
        platform::print_int(rows_read);
        platform::print(" complete rows of ");
        platform::print_int(nrows);
        platform::print("; the rest are void.");
        platform::end_line();
    }
    report_value_counts();
    infile1.close();
    return settle_scaled_array();
}

// The DEM file: the dialogue's output prompt, or the command line's OUTPUT unless it is
// open already; false when the run ends there.
bool kelvane4::open_dem()
{
    if (dialogue)
    {
        OpenForOutput(outfile1, outfileBuffer, sizeof outfileBuffer);
        if (run_result.failure == control::RunResult::Failure::kInputEnded)
        {
            return false;
        }
        output_path = outfileBuffer;
    }
    else if (!outfile1.is_open())
    {
        return open_output_path();
    }
    return true;
}

// The Type A record, a Type B record per column and the Type C record, then the close.
void kelvane4::write_dem()
{
    WriteTypeAHeader(outfile1);
    // At a finer z resolution the body writes the range in steps (dem::written_range).
    const dem::ElevationRange whole = dem::whole_unit_range(*this);
    WriteTypeABody(nrows, ncols, whole.min, whole.max, datum);
    column_index = 1;
    number_elevation_values = nrows;
    for (int i = 0; i < ncols; ++i)
    {
        WriteTypeBRecord(column_index, number_elevation_values, basex_float, basey_float);
        const int step = platform::spacing_metres(grid_spacing);
        if (step != 0)
        {
            basex_float = basex_float + static_cast<float>(step);
        }
        else
        {
            // Told again for each profile; the spacing's problem is recorded already.
            report_problem(iref_fileBuffer, "grid spacing error");
        }
        column_index = static_cast<std::int16_t>(column_index + 1);
    }
    WriteTypeCRecord();
    outfile1.close();
    if (outfile1.failed())
    {
        report_failure(control::RunResult::Failure::kWrite, output_path, "cannot write the DEM",
                       outfile1.error_number());
    }
}

void kelvane4::ContainerFunction()
{
    if (dialogue)
    {
        OpenForInput(infile1);
        if (run_result.failure == control::RunResult::Failure::kInputEnded)
        {
            return;
        }
    }
    if (!read_grid_header() || !make_grids())
    {
        return;
    }
    read_elevations();
    if (!check_elevations())
    {
        return;
    }
    get_UTM_coordinates();
    get_UTM_zone();
    if (read_failed() || stopped_by_problem())
    {
        return;
    }
    process_array();
    if (grid_output)
    {
        // The command line writes the grid itself.
        return;
    }
    if (!open_dem())
    {
        return;
    }
    // The dialogue writes the DEM of modules that are no transfer, but the run fails with the
    // problem noted unless something failed after it.
    write_dem();
}
