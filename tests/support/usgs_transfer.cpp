// USGS DEM transfers for tests: the six modules the converter reads, and synthetic grids.
#include "tests/support/usgs_transfer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fixture
{

namespace
{

// Field 0001 of a metadata data record: the record number, 7 digits.
Field record_number(std::int64_t number)
{
    // Padding to seven digits keeps the field the same length for each module; number 1 becomes
    // "0000001".
    return Field("0001", subfields({zero_padded(number, 7)}));
}

// A metadata module's DDR: fields 0000 and 0001, then the module's own fields. Every metadata
// module of a USGS transfer spells the 0001 name "IDENTIFER".
void add_metadata_ddr(Iso8211Builder& builder, const TransferPlan& plan, const std::string& module,
                      std::vector<Field> own_fields)
{
    // Order matters here: 0000 and 0001 come first and the module's own fields follow in the order
    // given. The name inside 0000 stays in upper case even when the file is written under a
    // lower-case name.
    std::vector<Field> fields = {
        Field("0000", ddr_field("0000;&", plan.prefix + module + ".DDF", "", "")),
        Field("0001", ddr_field("0100;&", "DDF RECORD IDENTIFER", "", ""))};
    for (Field& f : own_fields)
    {
        // The list was passed by value, so moving its fields out leaves the caller's copy alone.
        fields.push_back(std::move(f));
    }
    builder.ddr(std::move(fields));
}

// The decimals are added as text, so no floating-point formatting is involved: 10 becomes
// "10.00000000".
std::string spacing_text(std::int32_t spacing)
{
    return std::to_string(spacing) + ".00000000";
}

// A non-empty text wins over the count and is written as it stands, so "025" can stand for 25
// rows; an empty one gives "25".
std::string count_text(const std::string& text, std::int32_t count)
{
    return text.empty() ? std::to_string(count) : text;
}

// The CVLS field of one row: its values, then FT.
Bytes cvls_field(const TransferPlan& plan, std::int32_t row)
{
    // A negative column count is taken as 0, because the cast would otherwise turn it into a huge
    // size. The row must not be negative either; the caller counts up from 0.
    const auto cols = static_cast<std::size_t>(std::max(plan.cols, 0));
    // Index of the row's west value in the row-major vector: with 339 columns, row 2 starts at
    // 678.
    const std::size_t first = static_cast<std::size_t>(row) * cols;
    Bytes out;
    if (plan.encoding == Encoding::kBi16)
    {
        // Starting from zeros and stopping at the end of the plan's vector means a short vector
        // never causes a read past its end, and the field keeps its full length.
        std::vector<std::int16_t> values(cols, 0);
        for (std::size_t c = 0; c < cols && first + c < plan.bi16.size(); ++c)
        {
            values[c] = plan.bi16[first + c];
        }
        out = be16(values);
    }
    else
    {
        std::vector<float> values(cols, 0.0f);
        for (std::size_t c = 0; c < cols && first + c < plan.bfp32.size(); ++c)
        {
            values[c] = plan.bfp32[first + c];
        }
        out = be32f(values);
    }
    // The terminator counts towards the field's size, which cel0_module() compares with its limit
    // for three-digit lengths.
    out.push_back(kFieldTerminator);
    return out;
}

// Deterministic 64-bit generator (splitmix64), the same on every platform.
class Generator
{
  public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}

    // Only the addition changes the state; the shifts and multiplications mix a copy. The
    // arithmetic is unsigned, so overflow wraps in a defined way.
    std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double unit()
    {
        // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The
        // largest result is 1 - 2^-53, so 1.0 is never returned.
        return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    }

  private:
    std::uint64_t state_;
};

struct Point
{
    double x;
    double y;
};

// Even-odd rule; ring holds the corners in order.
bool inside_ring(const std::array<Point, 4>& ring, double x, double y)
{
    // Each edge that crosses the horizontal line through the point at a larger x flips the answer,
    // so an odd number of crossings means inside.
    bool inside = false;
    // j trails i by one corner and starts at the last, which brings in the closing edge: the pairs
    // are (0,3), (1,0), (2,1) and (3,2).
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    {
        const Point& a = ring[i];
        const Point& b = ring[j];
        // The first test needs the edge's ends on different sides of y. It also ensures that b.y
        // differs from a.y before the division, so it must stay first. For an edge from (0,0) to
        // (10,10) and y = 5 the crossing is at x = 5: x = 4 flips the answer, x = 6 does not.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
        {
            inside = !inside;
        }
    }
    return inside;
}

// One term of the terrain: a centre in grid fractions, a squared radius and a signed height, where
// a negative height makes a hollow.
struct Hill
{
    double u;
    double v;
    double radius2;
    double height;
};

} // namespace

// Kept as text because spdm_module() writes the digits unchanged, while the grid code parses them.
// The corners must run around the quad in order, since inside_ring() joins neighbours into edges.
std::array<std::string, 8> corners_1107()
{
    return {"666390.91953000", "5026588.57789500", "666023.79529400", "5040475.32910700",
            "675789.82155900", "5040741.40018700", "676178.56258100", "5026854.66559100"};
}

// set_metadata_3814() cuts this text to 170 characters, which drops just the final full stop; a
// change of length here affects that plan too.
std::string xref_comment_1107()
{
    return "National Geodetic Vertical Datum 1929 Vertical Datum Shift = -0.05; always add to "
           "convert from National Geodetic Vertical Datum 1929 to North American Vertical "
           "Datum 1988.";
}

// Writes the DDR for the layout, then one record per row, and blanks leader bytes last, because
// those bytes belong to records that must already have been added.
Iso8211Builder cel0_module(const TransferPlan& plan)
{
    Iso8211Builder b;
    // Follows the same choice of encoding as cvls_field(); the two must change together or the DDR
    // would describe other values than the records hold.
    const std::string cvls_format = plan.encoding == Encoding::kBi16 ? "(B(16))" : "(B(32))";
    if (plan.layout == Cel0Layout::kRFixed)
    {
        // As in the complete 1107 CEL0: smallest widths, the 0001 name as the metadata spell it.
        b.ddr({Field("0000", ddr_field("0000;&", plan.prefix + "CEL0.DDF", "", "")),
               Field("0001", ddr_field("0100;&", "DDF RECORD IDENTIFER", "", "")),
               Field("CELL", ddr_field("1600;&", "Cell", "MODN!RCID!ROWI!COLI", "(A(4),3I(5))")),
               Field("CVLS", ddr_field("2600;&", "Cell Values", "*ELEVATION", cvls_format))});
    }
    else
    {
        // The CEL0 DDR writes positions with 3 digits although 2 would do.
        b.ddr({Field("0000", ddr_field("0000;&", plan.prefix + "CEL0.DDF", "", "")),
               Field("0001", ddr_field("0100;&", "DDF RECORD IDENTIFIER", "", "")),
               Field("CELL", ddr_field("1600;&", "Cell", "MODN!RCID!ROWI!COLI", "(A,3I)")),
               Field("CVLS", ddr_field("2600;&", "Cell Values", "*ELEVATION", cvls_format))},
              Widths{0, 3});
    }

    // A negative row count is taken as 0, which leaves a module with a DDR and no data records.
    for (std::int32_t row = 0; row < std::max(plan.rows, 0); ++row)
    {
        Bytes cvls = cvls_field(plan, row);
        if (plan.layout == Cel0Layout::kD || plan.layout == Cel0Layout::kD1997)
        {
            // Record number from 0, row from 1, unpadded; L=3 P=3 until CVLS needs 4 digits.
            const std::string row_text = std::to_string(row + 1);
            // The terminator is included in the size. 339 BI16 values take 678 bytes plus 1, so
            // 679 fits three digits; 339 BFP32 values take 1357 bytes and do not.
            const std::int32_t length_width = cvls.size() < 1000 ? 3 : 0;
            b.record({Field("0001", subfields({std::to_string(row)})),
                      Field("CELL", subfields({"CEL0", row_text, row_text, "1"})),
                      Field("CVLS", std::move(cvls))},
                     Widths{length_width, 3});
        }
        else
        {
            // Fixed widths so every record matches the first record's directory.
            const std::string number = zero_padded(row + 1, 7);
            Bytes cell;
            if (plan.layout == Cel0Layout::kRFixed)
            {
                // The fixed format (A(4),3I(5)) has no separators, so the digits alone mark where
                // a number ends. Row index 24 gives "CEL0000250002500001", 19 characters, and then
                // the field terminator.
                const std::string row_text = zero_padded(row + 1, 5);
                cell = text_bytes("CEL0" + row_text + row_text + "00001");
                cell.push_back(kFieldTerminator);
            }
            else
            {
                cell = subfields({"CEL0", number, number, "1"});
            }
            b.record({Field("0001", subfields({number})), Field("CELL", std::move(cell)),
                      Field("CVLS", std::move(cvls))},
                     Widths{0, 2});
            // Done once, straight after the first record, whose leader then stands for the rows
            // that follow. Their fields must therefore keep the lengths of the first record's
            // fields.
            if (row == 0)
            {
                b.reuse_leader();
            }
        }
    }
    // The records of this layout are built exactly as for 'D'; the leaders alone are changed
    // afterwards.
    if (plan.layout == Cel0Layout::kD1997)
    {
        b.set_leader_byte(0, 8, ' ').set_leader_byte(0, 22, ' ');
        // Record 0 is the DDR, whose two bytes are blanked above, so the data records start at 1.
        for (std::size_t record = 1; record < b.record_count(); ++record)
        {
            for (const std::size_t blank : {7U, 8U, 9U, 10U, 11U, 22U})
            {
                b.set_leader_byte(record, blank, ' ');
            }
        }
    }
    return b;
}

Iso8211Builder ldef_module(const TransferPlan& plan)
{
    Iso8211Builder b;
    add_metadata_ddr(b, plan, "LDEF",
                     {Field("LDEF", ddr_field("1600;&", "Layer Definition",
                                              "MODN!RCID!CMNM!LLBL!CODE!NROW!NCOL!SORI!SOCI!"
                                              "RWOO!CLOO!INTR",
                                              "(A,I,3A,6I,A)"))});
    // Values, labels and format line up one to one, twelve of each: (A,I,3A,6I,A) is 1+1+3+6+1. A
    // subfield added or removed needs a change in all three.
    b.record({record_number(1), Field("LDEF", subfields({"LDEF", "1", "CEL0", "ELEVATION", "V",
                                                         count_text(plan.ldef_rows, plan.rows),
                                                         count_text(plan.ldef_cols, plan.cols), "1",
                                                         "1", "0", "0", "CE"}))});
    return b;
}

// DMSA names a single X!Y pair, but the field carries the eight corner texts in a row, so the pair
// of labels repeats four times.
Iso8211Builder spdm_module(const TransferPlan& plan)
{
    Iso8211Builder b;
    add_metadata_ddr(
        b, plan, "SPDM",
        {Field("SPDM", ddr_field("1600;&", "Spatial Domain", "MODN!RCID!DTYP!DSTP", "(A,I,2A)")),
         Field("DMSA", ddr_field("1600;&", "Domain Spatial Address", "X!Y", "(2R)"))});
    b.record({record_number(1), Field("SPDM", subfields({"SPDM", "1", "RING", "EXTERNAL"})),
              Field("DMSA", subfields(std::vector<std::string>(plan.corners.begin(),
                                                               plan.corners.end())))});
    return b;
}

Iso8211Builder ddsh_module(const TransferPlan& plan)
{
    Iso8211Builder b;
    add_metadata_ddr(
        b, plan, "DDSH",
        {Field("DDSH", ddr_field("1600;&", "Data Dictionary/Schema",
                                 "MODN!RCID!NAME!TYPE!ATLB!AUTH!FMT!UNIT!PREC", "(A,I,6A,R)"))});
    // A format given in the plan wins even when it disagrees with the encoding. This changes the
    // text in DDSH only; the CEL0 values still follow plan.encoding.
    const std::string format = !plan.format.empty()               ? plan.format
                               : plan.encoding == Encoding::kBi16 ? "BI16"
                                                                  : "BFP32";
    b.record({record_number(1),
              Field("DDSH", subfields({"DDSH", "1", "CEL0", "CELL", "ELEVATION", "USGS/NMD", format,
                                       plan.unit, "1.00000000"}))});
    return b;
}

Iso8211Builder iref_module(const TransferPlan& plan)
{
    Iso8211Builder b;
    add_metadata_ddr(b, plan, "IREF",
                     {Field("IREF", ddr_field("1600;&", "Internal Spacial Reference",
                                              "MODN!RCID!SATP!XLBL!YLBL!HFMT!SFAX!SFAY!XORG!"
                                              "YORG!XHRS!YHRS",
                                              "(A,I,4A,6R)"))});
    // The text goes into both XHRS and YHRS. An override leaves plan.spacing as it was, and
    // rsdf_module() goes on computing its corner post from that number.
    const std::string spacing =
        plan.spacing_text.empty() ? spacing_text(plan.spacing) : plan.spacing_text;
    b.record(
        {record_number(1),
         Field("IREF", subfields({"IREF", "1", "2-TUPLE", "Easting", "Northing", "R", "1.00000000",
                                  "1.00000000", "0.00000000", "0.00000000", spacing, spacing}))});
    return b;
}

// The plan's comment, datums and zone are written as they stand, with no check, so a test can put
// any text there; the reference system is fixed as "UTM".
Iso8211Builder xref_module(const TransferPlan& plan)
{
    Iso8211Builder b;
    add_metadata_ddr(
        b, plan, "XREF",
        {Field("XREF", ddr_field("1600;&", "External Spatial Reference",
                                 "MODN!RCID!COMT!RSNM!HDAT!ZONE", "(A,I,4A)")),
         Field("VATT", ddr_field("1600;&", "Vertical Attributes", "VDAT!VEM!ATLB!AUTH", "(4A)"))});
    b.record(
        {record_number(1),
         Field("XREF", subfields({"XREF", "1", plan.xref_comment, "UTM", plan.hdat, plan.zone})),
         Field("VATT", subfields({plan.vdat, "CELL", "ELEVATION", "USGS/NMD"}))});
    return b;
}

Iso8211Builder rsdf_module(const TransferPlan& plan)
{
    Iso8211Builder b;
    add_metadata_ddr(
        b, plan, "RSDF",
        {Field("RSDF", ddr_field("1600;&", "Raster Definition",
                                 "MODN!RCID!OBRP!CSCD!DEFI!RWXT!CLXT!SCOR!TIDX!ALTN!FSCN!ASPR!NLAY",
                                 "(A,I,3A,2I,2A,I,A,R,I)")),
         Field("ISID", ddr_field("1600;&", "Internal Spatial ID", "MODN!RCID", "(A,I)")),
         Field("SADR", ddr_field("1600;&", "Spatial Address", "X!Y", "(2R)")),
         Field("LYID", ddr_field("1600;&", "Layer ID", "MODN!RCID", "(A,I)"))});
    // The north-west post is worked out from the corners and spacing, as the plan does not store
    // it. Both coordinates are whole multiples of the spacing, so the zero decimals are exact.
    const std::string west = std::to_string(grid_west_x(plan.corners, plan.spacing)) + ".00000000";
    const std::string north =
        std::to_string(grid_north_y(plan.corners, plan.spacing)) + ".00000000";
    b.record({record_number(1),
              Field("RSDF", subfields({"RSDF", "1", "G2", "GI", "DEF", std::to_string(plan.rows),
                                       std::to_string(plan.cols), "TL", "NOTESS", "1", "R",
                                       "1.00000000", "1"})),
              Field("ISID", subfields({"IREF", "1"})), Field("SADR", subfields({west, north})),
              Field("LYID", subfields({"LDEF", "1"}))});
    return b;
}

// Names must match exactly, in upper case. RSDF is accepted here although kModuleNames leaves it
// out; another name throws instead of giving an empty module.
Iso8211Builder module_builder(const TransferPlan& plan, const std::string& module)
{
    if (module == "CEL0")
    {
        return cel0_module(plan);
    }
    if (module == "LDEF")
    {
        return ldef_module(plan);
    }
    if (module == "SPDM")
    {
        return spdm_module(plan);
    }
    if (module == "DDSH")
    {
        return ddsh_module(plan);
    }
    if (module == "IREF")
    {
        return iref_module(plan);
    }
    if (module == "XREF")
    {
        return xref_module(plan);
    }
    if (module == "RSDF")
    {
        return rsdf_module(plan);
    }
    throw std::invalid_argument("no such module: " + module);
}

Modules build_transfer(const TransferPlan& plan)
{
    Modules modules;
    // Goes through kModuleNames alone, so the result has no RSDF; a caller that wants one adds it
    // from rsdf_module().
    for (const char* name : kModuleNames)
    {
        modules[name] = module_builder(plan, name).bytes();
    }
    return modules;
}

std::string module_file_name(const std::string& prefix, const std::string& module, FileNames names)
{
    std::string name = prefix + module + ".DDF";
    if (names == FileNames::kLowerCase)
    {
        for (char& c : name)
        {
            // std::tolower is undefined for negative values other than EOF, and plain char may be
            // signed, hence the step through unsigned char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

bool write_bytes(const std::filesystem::path& path, const Bytes& bytes)
{
    // Binary mode stops platforms such as Windows from turning each 0x0A byte into two bytes. An
    // existing file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::uint8_t b : bytes)
    {
        out.put(static_cast<char>(b));
    }
    // Closing first flushes the buffer, so a write that fails only at that point still shows in
    // fail(). A file that never opened gives false here too.
    out.close();
    return !out.fail();
}

bool read_bytes(const std::filesystem::path& path, Bytes& bytes)
{
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    // The overload with an error code reports a missing file through error instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!in || error)
    {
        return false;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A short read counts as failure, and bytes is still empty then because it was cleared at the
    // start. An empty file is a success with no bytes.
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
    {
        return false;
    }
    bytes.reserve(buffer.size());
    for (const char c : buffer)
    {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return true;
}

// A failed read and an empty file look the same here; read_bytes() tells them apart.
Bytes file_bytes(const std::filesystem::path& path)
{
    Bytes bytes;
    read_bytes(path, bytes);
    return bytes;
}

bool write_transfer(const std::filesystem::path& directory, const std::string& prefix,
                    const Modules& modules, FileNames names)
{
    bool ok = true;
    for (const auto& [module, bytes] : modules)
    {
        // The &= does not short-circuit, so the remaining modules are still written after one
        // fails. The directory must exist already, as nothing here creates it.
        ok &= write_bytes(directory / module_file_name(prefix, module, names), bytes);
    }
    return ok;
}

// Works in passes: size the grid from the corners, draw the hills, compute raw heights for the
// whole grid, scale them into the kept rows, then punch the voids. The spacing must be positive,
// and the elevations must fit 16 bits.
SyntheticGrid synthetic_grid(const GridOptions& options)
{
    SyntheticGrid grid;
    grid.corners = options.corners;
    grid.spacing = options.spacing;

    std::array<Point, 4> ring{};
    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        ring[i] = Point{std::strtod(options.corners[2 * i].c_str(), nullptr),
                        std::strtod(options.corners[2 * i + 1].c_str(), nullptr)};
    }
    // Seeded from the first corner, not from 0, which would stay the minimum for coordinates as
    // large as these.
    double min_x = ring[0].x;
    double max_x = ring[0].x;
    double min_y = ring[0].y;
    double max_y = ring[0].y;
    for (const Point& p : ring)
    {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }

    // Posts on multiples of the spacing, inward from the bounding box.
    const double s = options.spacing;
    // These are post numbers, in units of the spacing. For the 1107 corners at 30 m, west is 22201
    // and east 22539, giving 339 columns; north is 168024 and south 167553, giving 472 rows.
    const auto west = static_cast<std::int64_t>(std::ceil(min_x / s));
    const auto east = static_cast<std::int64_t>(std::floor(max_x / s));
    const auto north = static_cast<std::int64_t>(std::floor(max_y / s));
    const auto south = static_cast<std::int64_t>(std::ceil(min_y / s));
    const auto all_rows = static_cast<std::int32_t>(std::max<std::int64_t>(north - south + 1, 0));
    // When no multiple of the spacing falls inside the box, east is west - 1 and the count is 0.
    grid.cols = static_cast<std::int32_t>(std::max<std::int64_t>(east - west + 1, 0));
    grid.west_x = west * options.spacing;
    grid.north_y = north * options.spacing;

    // Hills and hollows in grid units (u west to east, v north to south, both 0 to 1).
    Generator gen(options.seed);
    std::vector<Hill> hills;
    for (std::int32_t i = 0; i < 7; ++i)
    {
        // Separate statements fix the order of the draws. The voids later continue the same
        // sequence, so another draw or another hill would move them as well as change the terrain.
        const double u = gen.unit();
        const double v = gen.unit();
        // The squared radius lies from 0.005 up to 0.05, a radius of about 0.07 to 0.22 of the
        // grid; the height below lies from -1 up to 1.
        const double radius2 = 0.005 + 0.045 * gen.unit();
        const double height = 2.0 * gen.unit() - 1.0;
        hills.push_back(Hill{u, v, radius2, height});
    }

    const auto cols = static_cast<std::size_t>(grid.cols);
    const std::size_t cells = static_cast<std::size_t>(all_rows) * cols;
    // Covers the whole grid even when few rows are kept, because the scaling needs the extremes of
    // all rows. Without that, a cut grid would differ from the top of the full one.
    std::vector<double> raw(cells, 0.0);
    std::vector<bool> interior(cells, false);
    // A single column or row has no step; the test avoids a division by zero and leaves u or v at
    // 0.
    const double du = grid.cols > 1 ? 1.0 / (grid.cols - 1) : 0.0;
    const double dv = all_rows > 1 ? 1.0 / (all_rows - 1) : 0.0;
    // The value cells lies one past the last index and means that no interior cell has been found
    // yet.
    std::size_t lowest = cells;
    std::size_t highest = cells;
    for (std::int32_t r = 0; r < all_rows; ++r)
    {
        const double y = static_cast<double>(grid.north_y - std::int64_t{r} * options.spacing);
        for (std::int32_t c = 0; c < grid.cols; ++c)
        {
            const std::size_t i = static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c);
            const double x = static_cast<double>(grid.west_x + std::int64_t{c} * options.spacing);
            // Cells outside the quad take no part in the search for the extremes and stay marked
            // as not interior, so they keep the fill value.
            if (!inside_ring(ring, x, y))
            {
                continue;
            }
            interior[i] = true;
            // Only +, -, * and / so the terrain is bit-identical everywhere.
            const double u = c * du;
            const double v = r * dv;
            // A gentle slope under the hills, rising to the east and north: 0.2 in the north-west
            // corner, 0.6 in the north-east, 0 in the south-west and 0.4 in the south-east.
            double h = 0.4 * u + 0.2 * (1.0 - v);
            for (const Hill& hill : hills)
            {
                const double d2 = (u - hill.u) * (u - hill.u) + (v - hill.v) * (v - hill.v);
                // A hill adds its full height at its centre and half of it where d2 equals
                // radius2, then fades without reaching 0.
                h += hill.height / (1.0 + d2 / hill.radius2);
            }
            raw[i] = h;
            // The test for cells comes first so that raw is never indexed out of range. The strict
            // comparison keeps the first of equal cells in row order.
            if (lowest == cells || h < raw[lowest])
            {
                lowest = i;
            }
            if (highest == cells || h > raw[highest])
            {
                highest = i;
            }
        }
    }

    // A keep_rows larger than the grid gives every row.
    grid.rows = options.keep_rows > 0 ? std::min(options.keep_rows, all_rows) : all_rows;
    const std::size_t kept = static_cast<std::size_t>(grid.rows) * cols;
    grid.bi16.assign(kept, kFillValue);
    grid.bfp32.assign(kept, static_cast<float>(kFillValue));
    // With no interior cell, or with all of them equal, span is 0 and the division for t is
    // skipped; any interior cell then gets min_elevation.
    const double span = highest < cells ? raw[highest] - raw[lowest] : 0.0;
    const double range = options.max_elevation - options.min_elevation;
    std::vector<std::size_t> candidates;
    // Rows are cut from the south end only, so an index means the same cell in the full and the
    // cut grid.
    for (std::size_t i = 0; i < kept; ++i)
    {
        if (!interior[i])
        {
            continue;
        }
        // t is exactly 0 at the lowest cell and exactly 1 at the highest.
        const double t = span > 0.0 ? (raw[i] - raw[lowest]) / span : 0.0;
        const double metres = options.min_elevation + t * range;
        // Rounds to the nearest metre with halves going up, while the next line rounds to quarter
        // metres: 200.3 gives 200 here and floor(801.7) / 4 = 200.25 there.
        grid.bi16[i] = static_cast<std::int16_t>(std::floor(metres + 0.5));
        grid.bfp32[i] = static_cast<float>(std::floor(metres * 4.0 + 0.5) / 4.0);
        // The extremes are left out of the draw so that a void cannot remove the lowest or highest
        // elevation. In a cut grid either of them may lie below the kept rows.
        if (i != lowest && i != highest)
        {
            candidates.push_back(i);
        }
    }

    // Voids at distinct cells, drawn without replacement; the extremes stay.
    const std::size_t voids =
        std::min(static_cast<std::size_t>(std::max(options.void_count, 0)), candidates.size());
    for (std::size_t k = 0; k < voids; ++k)
    {
        // The first k entries are already used, so the pick comes from the rest: with 10
        // candidates and k = 3 the remainder is 0 to 6 and the pick 3 to 9. As k stays below the
        // number of candidates, the divisor is at least 1.
        const std::size_t pick = k + static_cast<std::size_t>(gen.next() % (candidates.size() - k));
        std::swap(candidates[k], candidates[pick]);
        // Both encodings get the void at the same cell, so they describe one terrain.
        grid.bi16[candidates[k]] = kVoidValue;
        grid.bfp32[candidates[k]] = static_cast<float>(kVoidValue);
    }
    return grid;
}

void set_grid(TransferPlan& plan, const SyntheticGrid& grid)
{
    // Both value vectors are copied whatever the plan's encoding is, so the encoding may be set
    // before or after this call.
    plan.corners = grid.corners;
    plan.spacing = grid.spacing;
    plan.rows = grid.rows;
    plan.cols = grid.cols;
    plan.bi16 = grid.bi16;
    plan.bfp32 = grid.bfp32;
}

namespace
{

// Bounding box of the corner texts: min x, max x, min y, max y.
std::array<double, 4> bounding_box(const std::array<std::string, 8>& corners)
{
    std::array<double, 4> box = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const double x = std::strtod(corners[2 * i].c_str(), nullptr);
        const double y = std::strtod(corners[2 * i + 1].c_str(), nullptr);
        // The first corner seeds all four bounds, so the zeros above never take part.
        box[0] = i == 0 ? x : std::min(box[0], x);
        box[1] = i == 0 ? x : std::max(box[1], x);
        box[2] = i == 0 ? y : std::min(box[2], y);
        box[3] = i == 0 ? y : std::max(box[3], y);
    }
    return box;
}

} // namespace

std::int64_t grid_west_x(const std::array<std::string, 8>& corners, std::int32_t spacing)
{
    // Rounds up to a post inside the box, by the same rule as synthetic_grid(); the two must agree
    // or RSDF would name another corner post. For 1107 at 30 m, 666023.795 / 30 is 22200.79, which
    // gives 22201 * 30 = 666030.
    return static_cast<std::int64_t>(std::ceil(bounding_box(corners)[0] / spacing)) * spacing;
}

std::int64_t grid_north_y(const std::array<std::string, 8>& corners, std::int32_t spacing)
{
    // Rounds down, since north is the upper bound: 5040741.400 / 30 is 168024.71, which gives
    // 5040720.
    return static_cast<std::int64_t>(std::floor(bounding_box(corners)[3] / spacing)) * spacing;
}

GridOptions grid_options_3814()
{
    GridOptions options;
    options.corners = {"521647.95280700",  "4316806.29002100", "521609.81097300",
                       "4330677.85092000", "532414.74295400",  "4330715.03809800",
                       "532471.95630500",  "4316843.44283100"};
    // At 10 m the eastings give posts 52161 to 53247 and the northings 431681 to 433071, hence
    // 1087 columns and 1391 rows.
    options.spacing = 10;
    options.min_elevation = 2000;
    options.max_elevation = 2350;
    options.void_count = 12;
    options.seed = 3814;
    return options;
}

void set_metadata_3814(TransferPlan& plan)
{
    plan.prefix = "3814";
    // Makes cel0_module() write the bfp32 vector and, as long as plan.format is empty,
    // ddsh_module() write "BFP32".
    plan.encoding = Encoding::kBfp32;
    plan.zone = "13";
    plan.hdat = "NAX";
    plan.vdat = "NGVD";
    // Its comment is not known; this one has the length the record gives it (170 characters).
    plan.xref_comment = xref_comment_1107().substr(0, 170);
}

TransferPlan transfer_3814(std::int32_t keep_rows)
{
    GridOptions options = grid_options_3814();
    options.keep_rows = keep_rows;
    TransferPlan plan;
    // The grid and the metadata set different members of the plan, so neither call undoes the
    // other.
    set_grid(plan, synthetic_grid(options));
    set_metadata_3814(plan);
    return plan;
}

TransferPlan sample_1107()
{
    GridOptions options;
    options.keep_rows = 25;
    TransferPlan plan;
    set_grid(plan, synthetic_grid(options));
    // Must agree with keep_rows above, since nothing derives it from the row count. The column
    // text stays empty and comes out as "339".
    plan.ldef_rows = "025";
    return plan;
}

} // namespace fixture
