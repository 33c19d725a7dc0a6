// The GeoTIFF output of the program: fixture transfers of each datum, zone, unit and encoding
// converted and read back (tags, keys, tie point, every pixel) against the transfer's grid, the
// DEM of the same transfer and an independent key lister; the options and output rules.
#include "geotiff/keys.h"
#include "tests/support/byte_compare.h"
#include "tests/support/child_process.h"
#include "tests/support/dem_reader.h"
#include "tests/support/kelvane_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiff_reader.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using fixture::run_kelvane;
using fixture::TransferPlan;

// Tail of each usage error's message. The usage test compares the whole of standard error, so this
// text has to match the program's byte for byte.
const char* const kSeeHelp = " (kelvane2 --help shows the usage)";

// Writes plan's modules under directory, lower-case names; the INPUT that names them.
std::string write_plan(const fs::path& directory, const TransferPlan& plan)
{
    // An existing directory is no error here, so several plans can share one directory as long as
    // their prefixes differ; the summary test puts three transfers side by side this way.
    fs::create_directories(directory);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns a string can't do. After a failure here the test goes on and the run of the program
    // fails in turn.
    EXPECT_TRUE(fixture::write_transfer(directory, plan.prefix, fixture::build_transfer(plan),
                                        fixture::FileNames::kLowerCase));
    // The path ends in the bare prefix, such as in/1107, which is no file itself; the modules
    // beside it add their own names to it, such as 1107ldef.ddf.
    return (directory / plan.prefix).string();
}

// The pixel the transfer's cell (row, column) is: its value where the DEM has an elevation
// (the stored 16-bit elevation within 16 bits and neither void nor fill), else nodata.
double expected_pixel(const TransferPlan& plan, int row, int column)
{
    // Cells are stored row by row from the first row: with 41 columns, row 5, column 3 is cell 5 *
    // 41 + 3 = 208.
    const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(plan.cols) +
                          static_cast<std::size_t>(column);
    double value = 0;
    if (plan.encoding == fixture::Encoding::kBi16)
    {
        // A cell past the end of the plan's list counts as 0, an elevation, and not as nodata.
        value = i < plan.bi16.size() ? plan.bi16[i] : 0;
    }
    else
    {
        value = i < plan.bfp32.size() ? static_cast<double>(plan.bfp32[i]) : 0.0;
    }
    // The bounds are tested on the value cut toward zero, but the uncut value is returned. So
    // -999.5 is cut to -999 and stays -999.5, while -1000 is nodata; 30000.5 is cut to 30000 and
    // stays, while 30001 is nodata. Void and fill have no test of their own: they have to fall
    // outside these bounds. NaN needs the isfinite test, because every comparison with it is
    // false.
    const double truncated = std::trunc(value);
    if (!std::isfinite(value) || truncated < -32768 || truncated > 32767 || truncated <= -1000 ||
        truncated > 30000)
    {
        return -32767;
    }
    return value;
}

// One row of the table the parameterized test runs over: a transfer and the lines the key lister
// has to print for its GeoTIFF.
struct TransferCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // A function and not a finished plan, so that the grid is built when its test runs and not
    // while the table is initialized.
    std::function<TransferPlan()> plan;
    // What the independent lister names the projected system and the vertical system.
    const char* projected_line;
    // The three expected lines are searched for as substrings of the lister's output, so they have
    // to keep its exact spelling and spacing.
    const char* vertical_line;
    const char* units_line;
};

// A grid of negatives below sea level, rising inland, with voids and fill at the edges.
TransferPlan negatives(fixture::Encoding encoding)
{
    // 30 rows of 41 columns. The elevations run from -65 (row 28, column 1: 3 - 28 - 40) to 80
    // (row 0, column 40: 120 - 0 - 40), so both signs and the crossing of zero are covered.
    TransferPlan plan = fixture::grid_plan(30, 41,
                                           [](std::int32_t r, std::int32_t c) -> std::int16_t
                                           {
                                               // Fill takes the whole first column and the first
                                               // five cells of the last row, so the first column
                                               // has no elevation at all.
                                               if (c == 0 || (r == 29 && c < 5))
                                               {
                                                   return fixture::kFillValue;
                                               }
                                               // Scatters single voids inside the grid, one in
                                               // every 97 cells counted row by row: the first is
                                               // row 0, column 13, the next is cell 110, which is
                                               // row 2, column 28. The fill test comes first and
                                               // wins where both hold.
                                               if ((r * 41 + c) % 97 == 13)
                                               {
                                                   return fixture::kVoidValue;
                                               }
                                               return static_cast<std::int16_t>(c * 3 - r - 40);
                                           });
    // Both encodings get the same elevations, so the two cases differ in how the cells are stored
    // and not in what they hold.
    plan.encoding = encoding;
    plan.prefix = "0042";
    return plan;
}

// A BFP32 grid whose words include those of the reserved exponent fields (NaN, infinities,
// values below the smallest normal) and values at every bound of the void rule.
TransferPlan special_words()
{
    TransferPlan plan = negatives(fixture::Encoding::kBfp32);
    plan.prefix = "0043";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Of these, the tiny values, -0.0, 30000.5, -999.5, 2098.37, 0.125 and -4.75 stay elevations;
    // the others become nodata. The pixel test compares with !=, which takes -0.0 and 0.0 as
    // equal, so the sign of a zero is not checked.
    const float specials[] = {nan,      inf,       -inf,     1.0e-40F, -1.0e-40F, -0.0F,
                              1.0e30F,  32767.5F,  30000.5F, 30001.0F, -999.5F,   -1000.0F,
                              2098.37F, -32768.5F, 0.125F,   -4.75F};
    for (std::size_t i = 0; i < sizeof specials / sizeof specials[0]; ++i)
    {
        // Every third cell from the start of row 5. The sixteen words run over into the next row:
        // i = 13 is row 5, column 39, and i = 14 is cell 247, row 6, column 1. The NaN replaces
        // the fill in column 0 of row 5.
        plan.bfp32[5 * 41 + 3 * i] = specials[i];
    }
    return plan;
}

// The cases vary datum, zone, vertical datum, unit and encoding. The plan's unit is that of the
// elevations only: the test expects metres as the projection's linear unit in the cases with feet
// too.
const TransferCase kTransfers[] = {
    {"NAD27_zone16_BI16_metres", [] { return fixture::sample_1107(); },
     "ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_16N",
     "VerticalCSTypeGeoKey (Short,1): Code-7968 (NGVD29 height (m))",
     "VerticalUnitsGeoKey (Short,1): Linear_Meter"},
    {"NAD83_zone13_BFP32_metres", [] { return fixture::transfer_3814(60); },
     "ProjectedCSTypeGeoKey (Short,1): PCS_NAD83_UTM_zone_13N",
     "VerticalCSTypeGeoKey (Short,1): Code-7968 (NGVD29 height (m))",
     "VerticalUnitsGeoKey (Short,1): Linear_Meter"},
    {"NAD27_zone23_user_defined_NAVD88_feet",
     []
     {
         // The sample is a zone 16 transfer; with zone 23 on NAD27 the projected system is
         // expected as user-defined, which the test then checks key by key.
         TransferPlan plan = fixture::sample_1107();
         plan.zone = "23";
         plan.vdat = "NAVD";
         plan.unit = "FEET";
         return plan;
     },
     "ProjectedCSTypeGeoKey (Short,1): User-Defined",
     "VerticalCSTypeGeoKey (Short,1): Code-6360 (NAVD88 height (ftUS))",
     "VerticalUnitsGeoKey (Short,1): Linear_Foot_US_Survey"},
    {"NAD83_zone13_BFP32_NAVD88_feet",
     []
     {
         TransferPlan plan = fixture::transfer_3814(20);
         plan.vdat = "NAVD";
         plan.unit = "FEET";
         return plan;
     },
     "ProjectedCSTypeGeoKey (Short,1): PCS_NAD83_UTM_zone_13N",
     "VerticalCSTypeGeoKey (Short,1): Code-6360 (NAVD88 height (ftUS))",
     "VerticalUnitsGeoKey (Short,1): Linear_Foot_US_Survey"},
    {"WGS84_zone16_BI16",
     []
     {
         TransferPlan plan = fixture::sample_1107();
         plan.hdat = "WGE";
         return plan;
     },
     "ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_16N",
     "VerticalCSTypeGeoKey (Short,1): Code-7968 (NGVD29 height (m))",
     "VerticalUnitsGeoKey (Short,1): Linear_Meter"},
    {"WGS72_zone5_BFP32_feet",
     []
     {
         TransferPlan plan = fixture::transfer_3814(12);
         plan.hdat = "WGC";
         plan.zone = "5";
         plan.unit = "FEET";
         return plan;
     },
     "ProjectedCSTypeGeoKey (Short,1): PCS_WGS72_UTM_zone_5N",
     "VerticalCSTypeGeoKey (Short,1): Code-5702 (NGVD29 height (ftUS))",
     "VerticalUnitsGeoKey (Short,1): Linear_Foot_US_Survey"},
    {"Negatives_BI16", [] { return negatives(fixture::Encoding::kBi16); },
     "ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_16N",
     "VerticalCSTypeGeoKey (Short,1): Code-7968 (NGVD29 height (m))",
     "VerticalUnitsGeoKey (Short,1): Linear_Meter"},
    {"Negatives_BFP32", [] { return negatives(fixture::Encoding::kBfp32); },
     "ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_16N",
     "VerticalCSTypeGeoKey (Short,1): Code-7968 (NGVD29 height (m))",
     "VerticalUnitsGeoKey (Short,1): Linear_Meter"},
    {"BFP32_special_words", special_words,
     "ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_16N",
     "VerticalCSTypeGeoKey (Short,1): Code-7968 (NGVD29 height (m))",
     "VerticalUnitsGeoKey (Short,1): Linear_Meter"},
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as
// TransferCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const TransferCase& c, std::ostream* os)
{
    *os << c.name;
}

class GeoTiffTransfer : public ::testing::TestWithParam<TransferCase>
{
};

// The reference the DEM's Type A record gives.
geotiff::Reference reference_of_dem(const fixture::DemTypeA& a)
{
    // The header holds the codes as numbers and reference_of_codes takes them as characters, so 1
    // becomes '1'. This works for codes of one digit, 0 to 9.
    return geotiff::reference_of_codes(static_cast<char>('0' + a.horizontal_datum), a.zone,
                                       static_cast<char>('0' + a.vertical_datum),
                                       static_cast<char>('0' + a.elevation_units));
}

// Converts one transfer twice, to a GeoTIFF and to a DEM, and checks the first against separate
// sources: the plan for the pixel values, the DEM for positions and the extent of the elevations,
// geo_keys for the key tags, and listgeo for what another reader makes of those keys.
TEST_P(GeoTiffTransfer, ReadsBackAsTheGridAndTheDemAtTheDemsPosts)
{
    const TransferCase& c = GetParam();
    fixture::TempDir dir;
    const TransferPlan plan = c.plan();
    const std::string input = write_plan(dir.file("in"), plan);
    const fs::path tif = dir.file("out.tif");
    const fs::path dem = dir.file("out.dem");
    const fixture::ChildResult tif_run = run_kelvane({"-q", input, tif.string()});
    ASSERT_EQ(tif_run.status, 0) << tif_run.err;
    // With -q a successful run has to leave standard error empty, warnings included.
    EXPECT_EQ(tif_run.err, "");
    const fixture::ChildResult dem_run = run_kelvane({"-q", input, dem.string()});
    ASSERT_EQ(dem_run.status, 0) << dem_run.err;
    const fixture::Bytes dem_bytes = fixture::file_bytes(dem);
    const fixture::DemReader reader(dem_bytes, "");
    ASSERT_TRUE(reader.ok()) << reader.error();
    const fixture::DemFile& d = reader.dem();

    const fixture::TiffRead read = fixture::read_tiff(tif);
    ASSERT_EQ(read.fault, "");
    const bool floats = plan.encoding == fixture::Encoding::kBfp32;
    EXPECT_EQ(read.width, plan.cols);
    EXPECT_EQ(read.height, plan.rows);
    // Tags of the TIFF standard: 339 is the sample format (3 floating point, 2 signed integer),
    // 259 the compression and 317 the predictor (3 for floating point, 2 for horizontal
    // differences). 42113 is GDAL's nodata tag, which holds its number as text.
    EXPECT_EQ(read.number(339), floats ? 3 : 2);
    EXPECT_EQ(read.number(259), 5) << "LZW by default";
    EXPECT_EQ(read.number(317), floats ? 3 : 2);
    EXPECT_EQ(read.entries.at(42113).text, "-32767");

    // The keys of the datums, zone and unit the DEM's header gives.
    const geotiff::Reference reference = reference_of_dem(d.a);
    // These keys come from the program's own code, so the comparison proves that they are written
    // unchanged for the DEM's reference, not that they are right. The lister's lines at the end
    // check their meaning.
    const geotiff::GeoKeys keys = geotiff::geo_keys(reference);
    // The directory is a list of integers and the reader gives all numbers as doubles, so it is
    // widened before the comparison.
    EXPECT_EQ(read.entries.at(34735).numbers,
              std::vector<double>(keys.directory.begin(), keys.directory.end()));
    EXPECT_EQ(read.entries.at(34737).text, keys.ascii);
    // When the reference needs no double-valued keys, tag 34736 is not looked up at all.
    if (!keys.doubles.empty())
    {
        EXPECT_EQ(read.entries.at(34736).numbers, keys.doubles);
    }

    // Scale and tie point: the outer corner of the north-west cell of the DEM's posts.
    const double s = d.a.resolution[0];
    EXPECT_EQ(read.entries.at(33550).numbers, (std::vector<double>{s, s, 0}));
    // Six numbers: a raster position (column, row, level) and then the model position (x, y, z) it
    // is tied to, so [3] and [4] are the easting and northing of the corner.
    const std::vector<double>& tie = read.entries.at(33922).numbers;
    ASSERT_EQ(tie.size(), 6U);
    // A DEM post lies at the centre of its pixel and the tie point at the pixel's outer corner,
    // half a spacing further west and north. With 30 m cells a corner at x = 499985 puts the first
    // post at 500000.
    const double west = tie[3] + s / 2;
    const double north = tie[4] - s / 2;
    ASSERT_FALSE(d.profiles.empty());
    EXPECT_EQ(west, d.profiles[0].x);
    // The posts have to lie on whole multiples of the spacing. A forgotten half-cell shift would
    // leave a remainder here.
    EXPECT_EQ(std::fmod(west, s), 0.0);
    EXPECT_EQ(std::fmod(north, s), 0.0);

    // Every pixel against the transfer's grid.
    for (int r = 0; r < read.padded_height; ++r)
    {
        // Runs over the padded size, so samples stored beyond the image's last row and column are
        // read too and have to be nodata. The first wrong pixel ends the test, which keeps a
        // shifted grid from printing thousands of failures.
        for (int col = 0; col < read.padded_width; ++col)
        {
            const double expected =
                r < plan.rows && col < plan.cols ? expected_pixel(plan, r, col) : -32767.0;
            if (read.sample(r, col) != expected)
            {
                FAIL() << "pixel (" << r << ", " << col << ") is " << read.sample(r, col)
                       << ", not " << expected;
            }
        }
    }
    // Every post of the DEM on its pixel, with its elevation; every other pixel nodata.
    std::vector<bool> posted(static_cast<std::size_t>(plan.rows * plan.cols), false);
    // Profile p has to stand exactly over pixel column p, so a skipped or doubled column fails at
    // once.
    for (std::size_t p = 0; p < d.profiles.size(); ++p)
    {
        const fixture::DemProfile& profile = d.profiles[p];
        ASSERT_EQ(profile.x, west + static_cast<double>(p) * s) << "profile " << p;
        for (std::size_t k = 0; k < profile.elevations.size(); ++k)
        {
            // A profile runs from south to north and the image from north to south, so the row
            // falls as k grows. With north at 3000, a spacing of 30 and a profile that starts at y
            // = 2400, post 0 is row 20 and post 1 is row 19. The assertions below have to come
            // before the row is used as an index.
            const double row = (north - (profile.y + static_cast<double>(k) * s)) / s;
            ASSERT_EQ(row, std::floor(row));
            ASSERT_GE(row, 0);
            ASSERT_LT(row, plan.rows);
            const int r = static_cast<int>(row);
            const int col = static_cast<int>(p);
            posted[static_cast<std::size_t>(r * plan.cols + col)] = true;
            const std::int32_t elevation = profile.elevations[k];
            const double pixel = read.sample(r, col);
            // The DEM holds whole elevations and a BFP32 pixel keeps its decimals, so the pixel is
            // cut toward zero first: -4.75 matches a post of -4.
            if (elevation == -32767)
            {
                EXPECT_EQ(pixel, -32767) << "void post of profile " << p << " at " << k;
            }
            else if (std::trunc(pixel) != elevation)
            {
                FAIL() << "post " << k << " of profile " << p << " is " << elevation
                       << ", the pixel " << pixel;
            }
        }
    }
    // The opposite direction of the loop above: an elevation the GeoTIFF has and the DEM lacks is
    // caught here.
    for (int r = 0; r < plan.rows; ++r)
    {
        for (int col = 0; col < plan.cols; ++col)
        {
            if (!posted[static_cast<std::size_t>(r * plan.cols + col)] &&
                read.sample(r, col) != -32767)
            {
                FAIL() << "pixel (" << r << ", " << col << ") is " << read.sample(r, col)
                       << " where the DEM has no post";
            }
        }
    }

    // The independent key lister.
    const fixture::ChildResult listed = fixture::run_child({"listgeo", tif.string()});
    // listgeo runs as a separate program, so the test fails on a machine that doesn't have it.
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::string& out = listed.out;
    EXPECT_NE(out.find("Version: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Key_Revision: 1.0"), std::string::npos) << out;
    EXPECT_NE(out.find("GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"), std::string::npos)
        << out;
    EXPECT_NE(out.find("ProjLinearUnitsGeoKey (Short,1): Linear_Meter"), std::string::npos) << out;
    EXPECT_NE(out.find(c.projected_line), std::string::npos) << out;
    EXPECT_NE(out.find(c.vertical_line), std::string::npos) << out;
    EXPECT_NE(out.find(c.units_line), std::string::npos) << out;
    // A user-defined system has to be spelled out by its parts. The longitude is the zone's
    // central meridian: 6 * 23 - 183 = -45.
    if (reference.zone == 23)
    {
        EXPECT_NE(out.find("ProjectionGeoKey (Short,1): Proj_UTM_zone_23N"), std::string::npos)
            << out;
        EXPECT_NE(out.find("GeographicTypeGeoKey (Short,1): GCS_NAD27"), std::string::npos) << out;
        EXPECT_NE(out.find("ProjNatOriginLongGeoKey (Double,1): -45"), std::string::npos) << out;
    }
    char upper_left[64];
    // Repeats the lister's own layout, each coordinate 12 wide with 3 decimals, so that the corner
    // can be found as text.
    std::snprintf(upper_left, sizeof upper_left, "(%12.3f,%12.3f)", tie[3], tie[4]);
    EXPECT_NE(out.find(std::string("Upper Left    ") + upper_left), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Transfers, GeoTiffTransfer, ::testing::ValuesIn(kTransfers),
                         [](const ::testing::TestParamInfo<TransferCase>& transfer)
                         { return std::string(transfer.param.name); });

// Takes the named file as the reference for each compression and expects the same bytes from the
// other two ways out, which also requires that the output doesn't depend on its name.
TEST(GeoTiffOutput, StandardOutputAndOutdirGiveTheFilesBytes)
{
    fixture::TempDir dir;
    const std::string input = write_plan(dir.file("in"), fixture::transfer_3814(30));
    for (const char* compression : {"lzw", "deflate", "none"})
    {
        SCOPED_TRACE(compression);
        const fs::path tif = dir.file("file.tif");
        ASSERT_EQ(run_kelvane({"-q", "--compress", compression, input, tif.string()}).status, 0);
        const fixture::Bytes file = fixture::file_bytes(tif);
        // Makes sure the reference is more than the 8 bytes of a TIFF header; two empty outputs
        // would otherwise compare as equal.
        ASSERT_GT(file.size(), 8U);
        const fixture::ChildResult piped = run_kelvane(
            {"-q", "--format", "gtiff", "--compress=" + std::string(compression), input, "-"});
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_BYTES_EQ(fixture::as_bytes(piped.out), file);
        // A directory for each compression, so that a file left by an earlier pass can't stand in
        // for one that was not written.
        const fs::path outdir = dir.file(std::string("out_") + compression);
        fs::create_directories(outdir);
        const fixture::ChildResult batch = run_kelvane(
            {"-q", "-d", outdir.string(), "--format=gtiff", "--compress", compression, input});
        ASSERT_EQ(batch.status, 0) << batch.err;
        // With -d the output takes its name from the input's prefix and its extension from the
        // format.
        EXPECT_BYTES_EQ(fixture::file_bytes(outdir / "3814.tif"), file);
        EXPECT_FALSE(fs::exists(outdir / "3814.dem"));
    }
}

TEST(GeoTiffOutput, TheOutputsNameChoosesTheFormatUnlessFormatIsGiven)
{
    fixture::TempDir dir;
    const std::string input = write_plan(dir.file("in"), fixture::sample_1107());
    const fs::path dem = dir.file("plain.dem");
    ASSERT_EQ(run_kelvane({"-q", input, dem.string()}).status, 0);
    const fixture::Bytes dem_bytes = fixture::file_bytes(dem);
    const fs::path tif = dir.file("plain.tif");
    ASSERT_EQ(run_kelvane({"-q", input, tif.string()}).status, 0);
    const fixture::Bytes tif_bytes = fixture::file_bytes(tif);
    ASSERT_GE(tif_bytes.size(), 4U);
    // The length is given because the literal holds a zero byte; without it the string would end
    // after three characters. The bytes are the mark of a little-endian TIFF.
    EXPECT_EQ(fixture::slice(tif_bytes, 0, 4), std::string("II*\0", 4));

    struct NameCase
    {
        std::vector<std::string> options;
        const char* name;
        bool geotiff;
    };
    // The case of the extension doesn't matter, only the last extension counts, a given --format
    // wins over the name in both directions, and a name without an extension gives a DEM.
    const NameCase cases[] = {
        {{}, "upper.TIF", true},
        {{}, "mixed.TiFf", true},
        {{}, "plain.tiff.dem", false},
        {{"--format", "dem"}, "asked.tif", false},
        {{"--format=gtiff"}, "asked.dem", true},
        {{}, "no_extension", false},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(input);
        args.push_back(dir.file(c.name).string());
        const fixture::ChildResult run = run_kelvane(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_BYTES_EQ(fixture::file_bytes(dir.file(c.name)), c.geotiff ? tif_bytes : dem_bytes);
    }
    // Standard output is a DEM unless --format says otherwise.
    const fixture::ChildResult piped = run_kelvane({"-q", input, "-"});
    ASSERT_EQ(piped.status, 0);
    EXPECT_BYTES_EQ(fixture::as_bytes(piped.out), dem_bytes);
}

TEST(GeoTiffOutput, TheSummaryLineNamesTypeCodeAndCompression)
{
    fixture::TempDir dir;
    const std::string input = write_plan(dir.file("in"), fixture::sample_1107());
    TransferPlan zone23 = fixture::sample_1107();
    // Shares the input directory with the sample it is copied from, so it needs a prefix of its
    // own or it would overwrite those modules.
    zone23.prefix = "2323";
    zone23.zone = "23";
    const std::string input23 = write_plan(dir.file("in"), zone23);
    TransferPlan floats = fixture::transfer_3814(10);
    const std::string input3814 = write_plan(dir.file("in"), floats);
    struct SummaryCase
    {
        std::vector<std::string> args;
        std::string line;
    };
    // The runs leave out -q, which would silence the line. The posts are given as rows by columns.
    // The last line stops before the elevation range and has no newline, which tells the loop to
    // check its ending separately.
    const SummaryCase cases[] = {
        {{input, "a.tif"},
         input + " -> a.tif: 25 x 339 posts, 30 m, Int16, UTM zone 16, NAD27 (EPSG:26716), "
                 "NGVD29, 182..273 m, GeoTIFF LZW\n"},
        {{"--compress", "none", input23, "b.tif"},
         input23 + " -> b.tif: 25 x 339 posts, 30 m, Int16, UTM zone 23, NAD27 (user-defined "
                   "UTM), NGVD29, 182..273 m, GeoTIFF uncompressed\n"},
        {{"--compress", "deflate", "--format", "gtiff", input3814, "-"},
         input3814 + " -> standard output: 10 x 1087 posts, 10 m, Float32, UTM zone 13, NAD83 "
                     "(EPSG:26913), NGVD29, "},
    };
    for (const SummaryCase& c : cases)
    {
        fixture::ChildSetup setup;
        // Lets the cases give bare output names: the files land in the temporary directory while
        // the summary shows the name as it was typed.
        setup.working_dir = dir.path();
        const fixture::ChildResult run = run_kelvane(c.args, setup);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.substr(0, c.line.size()), c.line);
        if (c.line.back() != '\n')
        {
            EXPECT_NE(run.err.find(" m, GeoTIFF DEFLATE\n"), std::string::npos) << run.err;
        }
    }
}

TEST(GeoTiffOutput, OptionsThatDoNotGoWithTheFormatAreUsageErrors)
{
    fixture::TempDir dir;
    const std::string input = write_plan(dir.file("in"), fixture::transfer_3814(5));
    struct UsageCase
    {
        std::vector<std::string> args;
        // The message without the program's name in front and the pointer to the help behind,
        // which the loop adds.
        std::string line;
    };
    // The output x has no extension and so means a DEM unless --format is given; -d without
    // --format means one too, which is why --compress is refused there.
    const UsageCase cases[] = {
        {{"--format", "gtiff", "--format", "gtiff", input, "x"}, "--format: given more than once"},
        {{"--format", "tiff", input, "x"}, "--format: the format is dem or gtiff, not 'tiff'"},
        {{"--format=", input, "x"}, "--format: the format is dem or gtiff, not ''"},
        {{input, "x", "--format"}, "--format: needs the format (dem or gtiff)"},
        {{"--record-ends", "lf", input, "x.tif"},
         "--record-ends: a GeoTIFF has no records; --record-ends goes with a DEM"},
        {{"-z", "0.1", "--format", "gtiff", input, "x"},
         "-z: a GeoTIFF of BFP32 elevations keeps every decimal; -z goes with a DEM"},
        {{"--compress", "lzw", input, "x.dem"},
         "--compress: a DEM is not compressed; --compress goes with --format gtiff"},
        {{"--compress", "lzw", "-d", "outdir", input},
         "--compress: a DEM is not compressed; --compress goes with --format gtiff"},
        {{"--compress", "zip", input, "x.tif"},
         "--compress: the compression is lzw, deflate or none, not 'zip'"},
        {{"--compress", "lzw", "--compress=none", input, "x.tif"},
         "--compress: given more than once"},
    };
    for (const UsageCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        fixture::ChildSetup setup;
        setup.working_dir = dir.path();
        const fixture::ChildResult run = run_kelvane(c.args, setup);
        // Usage errors end with status 2, while the failures of a conversion in the next test end
        // with 1.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "kelvane2: " + c.line + kSeeHelp + "\n");
        EXPECT_FALSE(fs::exists(dir.file("x")));
        EXPECT_FALSE(fs::exists(dir.file("x.tif")));
    }
}

TEST(GeoTiffOutput, TheOutputRulesOfTheDemHold)
{
    fixture::TempDir dir;
    const std::string input = write_plan(dir.file("in"), fixture::sample_1107());
    // An OUTPUT that is a module of the transfer is refused, and the module is kept.
    const fs::path module = dir.file("in") / "1107ldef.ddf";
    const fixture::Bytes ldef = fixture::file_bytes(module);
    // The module's name ends in .ddf, so --format is needed to ask for a GeoTIFF here.
    const fixture::ChildResult onto_module =
        run_kelvane({"-q", "--format", "gtiff", input, module.string()});
    EXPECT_EQ(onto_module.status, 1);
    EXPECT_NE(onto_module.err.find("is the module"), std::string::npos) << onto_module.err;
    EXPECT_BYTES_EQ(fixture::file_bytes(module), ldef);

    // A write that fails (past the file-size limit) leaves the old file and no temporary file.
    const fs::path tif = dir.file("kept.tif");
    ASSERT_TRUE(fixture::write_bytes(tif, fixture::as_bytes(std::string("old bytes"))));
    fixture::ChildSetup small;
    // Far below what the run has to write: 25 rows of 339 two-byte pixels are 16950 bytes, and
    // --compress none keeps them from shrinking.
    small.file_size = 1000;
    const fixture::ChildResult limited =
        run_kelvane({"-q", "--compress", "none", input, tif.string()}, small);
    EXPECT_EQ(limited.status, 1);
    // rfind from position 0 tests that the message starts with this text; the reason that may
    // follow is left open.
    EXPECT_EQ(limited.err.rfind("kelvane2: " + tif.string() + ": cannot write the GeoTIFF", 0), 0U)
        << limited.err;
    EXPECT_BYTES_EQ(fixture::file_bytes(tif), fixture::as_bytes(std::string("old bytes")));
    std::size_t files = 0;
    // Looks only at the top level, where the input is a directory and not counted, so kept.tif has
    // to be the one regular file.
    for (const auto& entry : fs::directory_iterator(dir.path()))
    {
        files += entry.is_regular_file() ? 1U : 0U;
    }
    EXPECT_EQ(files, 1U) << "a temporary file is left";

    // A device is written in place.
    const fixture::ChildResult to_null = run_kelvane({"-q", input, "/dev/null", "--format=gtiff"});
    EXPECT_EQ(to_null.status, 0) << to_null.err;
}

#if KELVANE_HAVE_LIBPNG
TEST(GeoTiffOutput, APreviewGoesWithIt)
{
    fixture::TempDir dir;
    const std::string input = write_plan(dir.file("in"), fixture::sample_1107());
    const fs::path tif = dir.file("p.tif");
    const fs::path png = dir.file("p.png");
    const fixture::ChildResult run =
        run_kelvane({"-q", "--preview", png.string(), input, tif.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const fixture::Bytes picture = fixture::file_bytes(png);
    ASSERT_GE(picture.size(), 8U);
    // The first byte of a PNG file is not a letter; the name follows it.
    EXPECT_EQ(fixture::slice(picture, 1, 3), "PNG");
    const fixture::TiffRead read = fixture::read_tiff(tif);
    EXPECT_EQ(read.fault, "");
    EXPECT_EQ(read.width, 339);
    // The same picture as beside a DEM.
    const fs::path png2 = dir.file("d.png");
    ASSERT_EQ(
        run_kelvane({"-q", "--preview", png2.string(), input, dir.file("d.dem").string()}).status,
        0);
    // The preview has to be byte for byte the same whichever format goes with it.
    EXPECT_BYTES_EQ(picture, fixture::file_bytes(png2));
}
#endif

} // namespace
