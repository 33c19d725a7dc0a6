// The converter: one object holds every value of a run from the SDTS modules to the DEM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/record_ends.h"
#include "core/run_result.h"
#include "platform/files.h"

class kelvane4
{
  public:
    // Tag for the constructor that only sets the starting values and runs nothing:
    // the command line and the tests drive the member functions themselves.
    struct NoRun
    {
    };

    kelvane4();               // control/KELVANE7.cpp
    explicit kelvane4(NoRun); // control/KELVANE7.cpp
    ~kelvane4();              // control/KELVANE7.cpp
    kelvane4(const kelvane4&) = delete;
    kelvane4& operator=(const kelvane4&) = delete;

    std::int16_t** raw_array;
    // Module names are the prefix and a suffix; they grow with the prefix, so no
    // name is ever cut or written past its buffer.
    std::string ldef_fileBuffer;
    std::string cel0_fileBuffer;
    std::string spdm_fileBuffer;
    std::string ddsh_fileBuffer;
    std::string iref_fileBuffer;
    std::string xref_fileBuffer;
    char outfileBuffer[40];
    char file_prefix[40];
    char datatype;
    std::int16_t ddr_bytes;
    std::int16_t record_bytes;
    std::int16_t data_pointer;
    std::int16_t data_elements;
    std::int16_t data_offset;
    std::int16_t nrows;
    std::int16_t ncols;
    std::int16_t row_index;
    // The Type A range in whole units: the least and greatest stored elevation of the grid
    // that the DEM writes (take_row_range keeps it); min above max while there is none.
    std::int16_t max_elevation;
    std::int16_t min_elevation;
    std::int16_t elements_field_width;
    std::int16_t data_offset_width;
    std::uint8_t leader_id;
    std::int16_t signbit;
    std::int16_t exponent;
    long double mantissa;
    long double result;
    std::uint32_t FourBytes;
    float sw_cornerx;
    float nw_cornerx;
    float ne_cornerx;
    float se_cornerx;
    float sw_cornery;
    float nw_cornery;
    float ne_cornery;
    float se_cornery;
    // XREF ZONE: 1 to 60 in a transfer; -1 when it is no number or the zone cannot be read.
    std::int16_t utm_zone;
    std::int16_t column_index;
    char datum[5];
    std::int16_t number_elevation_values;
    float basex_float;
    float basey_float;
    std::int16_t grid_spacing;

    // Fixed texts of the Type A record.
    struct DEM_Header
    {
        char description[81];
        char blanks1[81];
        char L0000A0[17];
        char L000210[17];
    };

    platform::InFile infile1;
    platform::OutFile outfile1;

    // One declaration a line, each followed by the file that defines it.
    // clang-format off
    void OpenForOutput(platform::OutFile& otherFile, char* name_buffer, std::size_t capacity); // control/KELVANE7_dialogue.cpp
    void OpenForInput(platform::InFile& someFile);                                      // control/KELVANE7_dialogue.cpp
    std::uint8_t ReadOneByte(platform::InFile& someFile);                               // sdts/KELVANE7_iso8211.cpp
    void Write_Banner();                                                                // control/KELVANE7_dialogue.cpp
    bool allocate(std::int16_t** tempArray, std::int16_t rows, std::int16_t columns);   // grid/KELVANE7_grid.cpp
    void de_allocate(std::int16_t** tempArray, std::int16_t rows);                      // grid/KELVANE7_grid.cpp
    bool allocate3(std::int32_t** tempArray, std::int16_t rows, std::int16_t columns);  // grid/KELVANE7_grid.cpp
    void de_allocate3(std::int32_t** tempArray, std::int16_t rows);                     // grid/KELVANE7_grid.cpp
    void strip(platform::InFile& someFile, std::int16_t count);                         // sdts/KELVANE7_iso8211.cpp
    std::int16_t get_length(platform::InFile& someFile, std::int16_t byte_number);      // sdts/KELVANE7_iso8211.cpp
    void strip_cel0_ddr();                                                              // sdts/KELVANE7_iso8211.cpp
    void get_data(std::int16_t row);                                                    // sdts/KELVANE7_cel0.cpp
    bool setup_array(std::int16_t number_rows, std::int16_t number_columns);            // grid/KELVANE7_grid.cpp
    void WriteTypeAHeader(platform::OutFile& dem_file);                                 // dem/KELVANE7_typea.cpp
    void WriteTypeABody(std::int16_t rows, std::int16_t columns, std::int16_t lowest, std::int16_t highest, const char* datum_buffer); // dem/KELVANE7_typea.cpp
    void WriteTypeBRecord(std::int16_t profile_number, std::int16_t elevation_count, float basex_ut, float basey_ut); // dem/KELVANE7_typeb.cpp
    void WriteTypeCRecord();                                                            // dem/KELVANE7_typec.cpp
    void process_array();                                                               // grid/KELVANE7_grid.cpp
    void get_UTM_coordinates();                                                         // sdts/KELVANE7_modules.cpp
    void get_rows_cols2();                                                              // sdts/KELVANE7_modules.cpp
    char get_datatype();                                                                // sdts/KELVANE7_modules.cpp
    std::int16_t GetSignBit(std::uint32_t someint);                                     // sdts/KELVANE7_bfp32.cpp
    std::int16_t GetExponent(std::uint32_t someint);                                    // sdts/KELVANE7_bfp32.cpp
    long double GetMantissa(std::uint32_t someint);                                     // sdts/KELVANE7_bfp32.cpp
    long double GetResult(long double significand, std::int16_t sign_bit, std::int16_t power); // sdts/KELVANE7_bfp32.cpp
    std::int16_t get_xy_spacing();                                                      // sdts/KELVANE7_modules.cpp
    void get_UTM_zone();                                                                // sdts/KELVANE7_modules.cpp
    void ContainerFunction();                                                           // control/KELVANE7.cpp
    // clang-format on

    // Beyond the converter's own values: how the run is driven and how it ended.

    // The DEM file: set by the command line before the run ("-" is standard output), taken
    // from outfileBuffer once the dialogue's output prompt has opened it.
    std::string output_path;
    // How the run ended; report_failure and report_problem fill it. The exit status is 1 when
    // it failed, else 0.
    control::RunResult run_result;
    // What follows each 1024-character unit of the DEM: CR LF in the dialogue (and by
    // default); the command line sets the form its --record-ends names.
    dem::RecordEnds record_ends;
    // True for the interactive run: banner, prompts and the closing key wait.
    // False when the command line names the modules and the output. (Beside record_ends,
    // whose byte it shares a word with.)
    bool dialogue;
    // CEL0 data records read to their end.
    std::int16_t rows_read;
    // 'D' and 'R' records whose value count was not ncols, and the fewest and most values
    // such a record held.
    std::int16_t miscounted_records;
    std::int16_t miscounted_fewest;
    std::int16_t miscounted_most;
    // Leaderless records that ended before the values the 'R' record gives, and the values
    // they lacked in all; those cells stay void.
    std::int16_t short_records;
    std::int32_t missing_values;
    // Complete CEL0 data records beyond the rows LDEF declares; they are left out.
    std::int32_t surplus_rows;
    // CEL0 framing: the record number the next record must hold and the width it is written
    // with (the first record's: 1 for unpadded numbers); records whose leader, directory,
    // record number or terminators were damaged, whose cells stay void; and whether a record
    // could not be found where the framing puts it (the rest of the file is then passed over).
    std::int32_t cel0_record_number;
    std::int16_t cel0_number_width;
    std::int16_t damaged_records;
    bool cel0_lost;
    // The transfer's reference: utm_zone above and these three, as XREF and DDSH give them, for
    // the DEM's codes and every label of a run. kUnknown until read, and where the module holds
    // no code the converter knows; the run is then no transfer (a dialogue DEM of it takes the
    // codes of NAD27, of NGVD29 or a local datum, and of metres).
    enum class HorizontalDatum : std::uint8_t
    {
        kUnknown,
        kNad27, // XREF HDAT NAS
        kNad83, // NAX
        kWgs72, // WGC
        kWgs84  // WGE
    };
    enum class VerticalDatum : std::uint8_t
    {
        kUnknown,
        kNgvd29, // XREF VDAT NGVD
        kNavd88  // NAVD
    };
    enum class ElevationUnit : std::uint8_t
    {
        kUnknown,
        kMetres, // DDSH UNIT METERS, in any case
        kFeet    // FEET
    };
    HorizontalDatum horizontal_datum;
    VerticalDatum vertical_datum;
    ElevationUnit elevation_unit;
    // Steps of the z resolution per elevation unit: 1 (whole units, the default), 10 or 100.
    // Above 1 a BFP32 run also keeps every value, in steps, in scaled_array.
    std::int32_t z_steps;
    // LDEF's NROW and NCOL as their texts give them, however large (held at the ends of 64
    // bits), or kNoCount when a text is no number; nrows and ncols take them when they fit.
    static constexpr std::int64_t kNoCount = INT64_MIN;
    std::int64_t ldef_rows;
    std::int64_t ldef_cols;

    // Row-major as raw_array (nrows + 1 rows of ncols values) while z_steps is above 1, else
    // null: each BFP32 value times z_steps, truncated toward zero; sdts::kScaledVoid where the
    // stored 16-bit elevation is a void or fill.
    std::int32_t** scaled_array;
    // The Type A range in steps: the least and greatest value in steps of the cells whose
    // stored elevation min_elevation and max_elevation take in; min above max while none.
    std::int32_t scaled_min_elevation;
    std::int32_t scaled_max_elevation;
    // The range of each grid column, which is one profile: ncols low keys and ncols high keys
    // of the column's stored elevations (dem::low_key, dem::high_key, core/elevation_range.h),
    // in the block of raw_array's rows after its spare row; setup_array sets them empty. With
    // scaled_array, the least and greatest value in steps of each column's elevations, in the
    // block of its rows likewise (min above max while none).
    std::int16_t* column_low_keys;
    std::int16_t* column_high_keys;
    std::int32_t* scaled_column_min;
    std::int32_t* scaled_column_max;
    // Takes the cells of grid row `row` (0 to nrows - 1; any other row is left out: the spare
    // row takes the records beyond the grid) into the column ranges and the Type A range,
    // min_elevation and max_elevation, and with scaled_array into the ranges in steps. The CEL0
    // reader calls it once a record, with the record's cells still in the cache.
    void take_row_range(std::int16_t row); // grid/KELVANE7_ranges.cpp

    // Profiles the Type B writer has gathered from raw_array, a band of neighbouring grid
    // columns at a time so that each grid row is read once a band rather than once a profile:
    // profile_band_width profiles of profile_band_rows elevations, south first, from profile
    // profile_band_first on (-1: none), gathered from the grid profile_band_grid. The grid's
    // values stay as they are while its profiles are written; setup_array and process_array
    // drop the band. profile_band holds kProfileBandCells cells on the heap (the converter
    // itself may live on a thread's stack): setup_array allocates it once, beside the first
    // grid, and the destructor gives it back.
    static constexpr int kProfileBandCells = 65536;
    static constexpr int kProfileBandMostProfiles = 32;
    std::int16_t profile_band_first;
    std::int16_t profile_band_width;
    std::int16_t profile_band_rows;
    // True when the command line writes the grid in another format than the DEM (a GeoTIFF):
    // the run then ends once the grid is read and placed, before the DEM would be written, and
    // a BFP32 run keeps each value in value_grid.
    bool grid_output;
    std::int16_t** profile_band_grid;
    std::int16_t* profile_band;
    // Gathers the band of profiles from first_profile on, as many as the band holds.
    void gather_profiles(std::int16_t first_profile); // grid/KELVANE7_grid.cpp

    // Refuses z_steps above 1 for elevations that are not BFP32; else creates scaled_array.
    bool setup_scaled_array(); // grid/KELVANE7_scaled.cpp
    // Marks the voids in scaled_array and takes its Type A range; false, with one line, when an
    // elevation to be written does not fit its field at this resolution.
    bool settle_scaled_array(); // grid/KELVANE7_scaled.cpp

    // While grid_output is set for BFP32 elevations, nrows + 1 rows of ncols values, row r at
    // r * ncols like raw_array's rows: each value as the single-precision value its word is
    // (where the stored 16-bit elevation is a void or fill the value is no elevation), NaN
    // where no CEL0 value reaches; else null.
    float* value_grid;
    // Creates value_grid when grid_output is set and the elevations are BFP32; false, with the
    // failure reported, when memory runs out.
    bool setup_value_grid(); // grid/KELVANE7_values.cpp

    // Each module's file as the finding of its name opened it, for its reader to take over
    // instead of opening the name again; closed where the name was given without opening
    // it, once the reader has taken it, and where descriptors ran short (the reader then
    // opens the name).
    platform::InFile cel0_opened;
    platform::InFile ldef_opened;
    platform::InFile spdm_opened;
    platform::InFile ddsh_opened;
    platform::InFile iref_opened;
    platform::InFile xref_opened;
    // clang-format off
    // Opens the module file name on infile1: takes opened over when it is open, else opens
    // the name.
    void open_module_file(platform::InFile& opened, const std::string& name); // sdts/KELVANE7_iso8211.cpp
    // clang-format on

    // clang-format off
    // The Type B record of a profile of scaled_array; WriteTypeBRecord hands over to it.
    void WriteScaledTypeBRecord(std::int16_t profile_number, std::int16_t elevation_count, float basex_ut, float basey_ut); // dem/KELVANE7_typeb_scaled.cpp
    // clang-format on

    // clang-format off
    // Records in run_result how the run failed. The dialogue shows each failure at the point
    // it happens, so it hands the record straight to its presenter, print_failure; the
    // command line renders the record once the run is over.
    void report_failure(control::RunResult::Failure what, const std::string& file, const std::string& message, int error_number = 0); // control/KELVANE7.cpp
    // The dialogue's presenter: prints run_result's failure as the dialogue words it.
    void print_failure(); // control/KELVANE7_dialogue.cpp
    // True, with the failure reported, once a read of a module has failed (not ended).
    bool read_failed(); // control/KELVANE7.cpp
    // Whether report_problem prints its message as a line where the problem is found.
    enum class ProblemLine { kPrinted, kNotPrinted };
    // Records the first sign that the modules are no transfer (a failed leader check, a
    // spacing or zone that cannot be read, an unknown elevation type, no rows or columns,
    // no CEL0 row read) as a kTransfer failure, unless the run has failed already; a later
    // failure takes its place. Unless told not to, it first prints message as one line, a
    // reader's message (the dialogue shows there why its run fails; a quiet command line
    // hides it), again for a problem recorded before.
    void report_problem(const std::string& file, const std::string& message, ProblemLine line = ProblemLine::kPrinted); // control/KELVANE7.cpp
    // Without dialogue: true once a problem is noted; the run then ends without a DEM. The
    // dialogue goes on, and the run fails with the problem unless something later fails.
    bool stopped_by_problem(); // control/KELVANE7.cpp
    // An output name that is one of the six module files: one line says so; true then.
    bool print_if_module(const char* name); // control/KELVANE7_dialogue.cpp
    // clang-format on
    // Opens the command-line output in place of the output prompt; false when it cannot.
    bool open_output_path(); // control/KELVANE7.cpp
    // After the CEL0 rows: one warning line when a record's value count was not ncols, one
    // when leaderless records were short of values, one when rows were left out.
    void report_value_counts(); // sdts/KELVANE7_cel0_counts.cpp
    // After the rows LDEF declares: counts the complete CEL0 records that follow into
    // surplus_rows, reading them into the spare grid row; the range and counts stay as they were.
    void count_surplus_rows(); // sdts/KELVANE7_cel0_counts.cpp

  private:
    void set_starting_values(); // control/KELVANE7.cpp
    // The steps of ContainerFunction, in its order; one that returns false ends the run.
    bool read_grid_header(); // control/KELVANE7.cpp
    bool make_grids();       // control/KELVANE7.cpp
    void read_elevations();  // control/KELVANE7.cpp
    bool check_elevations(); // control/KELVANE7.cpp
    bool open_dem();         // control/KELVANE7.cpp
    void write_dem();        // control/KELVANE7.cpp
};
