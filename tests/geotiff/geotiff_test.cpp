// The GeoTIFF writer read back: the tags and keys from the bytes, the layout (directory first,
// no overviews, no date), every pixel and every pad of the tiles through libtiff, and the same
// bytes on any number of threads.
#include "geotiff/geotiff.h"

#include "tests/support/byte_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiff_reader.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using platform::TiffCompression;

// A grid of rows x columns whose cells hold negatives, elevations, voids (-32767), fill
// (-32766), values on both sides of the void rule's bounds, and as values their elevations
// with decimals.
struct TestGrid
{
    // Both stores are flat and row-major: the cell at (r, c) is number r * columns + c in cells
    // and in values alike.
    int rows = 0;
    int columns = 0;
    std::vector<std::int16_t> cells;
    // One pointer per row into cells, not a copy. Resizing cells, or copying a TestGrid, leaves
    // these pointing at the old storage; changing cells in place is fine.
    std::vector<std::int16_t*> row_starts;
    std::vector<float> values;

    TestGrid(int r, int c) : rows(r), columns(c)
    {
        // Every thirteenth cell, from i = 5 on, takes the next special: i = 5 gives -32767, 18
        // gives -32766, 31 gives -1000, and after seven of them i = 96 starts again. The others
        // run from -50 to 2349, so a grid needs at least 84 cells to hold all seven.
        static const std::int16_t kSpecial[] = {-32767, -32766, -1000, -999, 30000, 30001, -5};
        for (int i = 0; i < r * c; ++i)
        {
            const std::int16_t e = i % 13 == 5 ? kSpecial[(i / 13) % 7]
                                               : static_cast<std::int16_t>((i * 37) % 2400 - 50);
            cells.push_back(e);
            // The fraction points away from zero, so cutting the decimals off gives the cell back:
            // -5 becomes -5.37, 12 becomes 12.37.
            values.push_back(static_cast<float>(e) + (e < 0 ? -0.37F : 0.37F));
        }
        // Row pointers are taken only once cells is full, because push_back may move its storage.
        for (int row = 0; row < r; ++row)
        {
            row_starts.push_back(cells.data() +
                                 static_cast<std::size_t>(row) * static_cast<std::size_t>(c));
        }
    }

    // The returned Grid borrows this object's storage, so the TestGrid has to outlive it. A null
    // values pointer is what asks for Int16 samples; otherwise the floats are written.
    geotiff::Grid grid(bool floats) const
    {
        geotiff::Grid g;
        g.rows = rows;
        g.columns = columns;
        g.elevations = row_starts.data();
        g.values = floats ? values.data() : nullptr;
        // West and north are the centre of the first cell. The layout test expects the file's tie
        // point half a spacing out: 666020 - 5 = 666015 and 5040720 + 5 = 5040725.
        g.west = 666020;
        g.north = 5040720;
        g.spacing = 10;
        return g;
    }

    // The sample the file should hold for a cell inside the grid. Pads are the caller's business.
    double expected(int r, int c, bool floats) const
    {
        const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                              static_cast<std::size_t>(c);
        const std::int16_t e = cells[i];
        // The integer cell decides for both sample types: -32767, -32766, -1000 and 30001 all come
        // back as -32767, while -999 and 30000 are kept, as -999.37 and 30000.37 in a Float32
        // file.
        if (e <= -1000 || e > 30000)
        {
            return -32767;
        }
        return floats ? static_cast<double>(values[i]) : e;
    }
};

const geotiff::Reference kNad27Zone16{geotiff::Datum::kNad27, 16, geotiff::VerticalDatum::kNgvd29,
                                      geotiff::ElevationUnit::kMetres};

// Writes the grid's GeoTIFF to path; the bytes, empty when it failed.
fixture::Bytes write_file(const std::filesystem::path& path, const geotiff::Grid& grid,
                          const geotiff::Reference& reference, TiffCompression compression,
                          int threads)
{
    platform::OutFile out;
    if (!out.open(path.string().c_str()))
    {
        // ADD_FAILURE and a plain return, because the ASSERT macros cannot be used in a function
        // that returns a value. Callers stop on the empty result.
        ADD_FAILURE() << "cannot create " << path;
        return {};
    }
    std::string error;
    if (!geotiff::write_geotiff(grid, reference, compression, threads, out, error))
    {
        ADD_FAILURE() << "not written: " << error;
        out.abandon();
        return {};
    }
    // Closed before the bytes are read back from disk, and failed() is asked after that, so it
    // covers the whole life of the file.
    out.close();
    EXPECT_FALSE(out.failed());
    return fixture::file_bytes(path);
}

struct LayoutCase
{
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int rows;
    int columns;
    bool floats;
    TiffCompression compression;
};

// The sizes sit around the 256-pixel tile: 300 x 257 gives four tiles, the right-hand ones with
// one real column; 256 x 256 fills one exactly; 600 x 3 stacks three; 40 x 513 puts three side by
// side; 255 x 255 leaves one pad row and one pad column.
const LayoutCase kLayouts[] = {
    {"Int16_LZW_1x1", 1, 1, false, TiffCompression::kLzw},
    {"Int16_LZW_edges", 300, 257, false, TiffCompression::kLzw},
    {"Int16_deflate_one_tile", 256, 256, false, TiffCompression::kDeflate},
    {"Int16_none_tall", 600, 3, false, TiffCompression::kNone},
    {"Float32_LZW_edges", 257, 300, true, TiffCompression::kLzw},
    {"Float32_deflate", 40, 513, true, TiffCompression::kDeflate},
    {"Float32_none", 255, 255, true, TiffCompression::kNone},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of LayoutCase.
// Without it a failing case is printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class GeoTiffLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(GeoTiffLayout, ReadsBackTagByTagAndPixelByPixel)
{
    const LayoutCase& c = GetParam();
    fixture::TempDir dir;
    const TestGrid grid(c.rows, c.columns);
    const auto path = dir.file("grid.tif");
    ASSERT_FALSE(write_file(path, grid.grid(c.floats), kNad27Zone16, c.compression, 0).empty());
    const fixture::TiffRead read = fixture::read_tiff(path);
    ASSERT_EQ(read.fault, "");

    // The directory at offset 8, the only one, its tag data right after it, then the tiles.
    EXPECT_EQ(read.directory_offset, 8U);
    // A zero link ends the chain of directories, so there is no second image such as an overview.
    EXPECT_EQ(read.next_directory, 0U);
    // Tag 324 holds the tile offsets. The first tile may start up to 8 bytes after the tag data,
    // which leaves room for alignment but not for another block.
    const auto& offsets = read.entries.at(324).numbers;
    ASSERT_FALSE(offsets.empty());
    EXPECT_GE(offsets[0], read.tag_data_end);
    EXPECT_LE(offsets[0], read.tag_data_end + 8.0);

    // TIFF width is the number of columns and length the number of rows; most cases are not
    // square, so a swap shows.
    EXPECT_EQ(read.number(256), c.columns);
    EXPECT_EQ(read.number(257), c.rows);
    EXPECT_EQ(read.number(258), c.floats ? 32 : 16);
    EXPECT_EQ(read.number(259), c.compression == TiffCompression::kLzw       ? 5
                                : c.compression == TiffCompression::kDeflate ? 8
                                                                             : 1);
    EXPECT_EQ(read.number(262), 1); // min-is-black
    EXPECT_EQ(read.number(277), 1);
    EXPECT_EQ(read.number(284), 1);
    // Predictor 2 is horizontal differencing for integers, 3 the floating-point one. An
    // uncompressed file has no use for a predictor, and -1 is no value TIFF defines for it.
    EXPECT_EQ(read.number(317), c.compression == TiffCompression::kNone ? -1 : c.floats ? 3 : 2);
    EXPECT_EQ(read.number(322), 256);
    EXPECT_EQ(read.number(323), 256);
    EXPECT_EQ(read.number(339), c.floats ? 3 : 2);
    // Rounded up in both directions: 257 x 300 gives (512 / 256) * (555 / 256) = 2 * 2 = 4 tiles.
    const std::size_t tiles = static_cast<std::size_t>((c.rows + 255) / 256) *
                              static_cast<std::size_t>((c.columns + 255) / 256);
    EXPECT_EQ(offsets.size(), tiles);
    EXPECT_EQ(read.entries.at(325).numbers.size(), tiles);
    // Nothing that changes from run to run, and nothing the writer did not ask for.
    EXPECT_EQ(read.entries.count(306), 0U) << "DateTime";
    EXPECT_EQ(read.entries.count(305), 0U) << "Software";
    EXPECT_EQ(read.entries.count(273), 0U) << "strips";

    // Pixel size, then the tie point: raster corner (0, 0) lies at the outer corner of the first
    // cell, not at its centre.
    EXPECT_EQ(read.entries.at(33550).numbers, (std::vector<double>{10, 10, 0}));
    EXPECT_EQ(read.entries.at(33922).numbers, (std::vector<double>{0, 0, 0, 666015, 5040725, 0}));
    EXPECT_EQ(read.entries.at(34737).text, "NAD27 / UTM zone 16N + NGVD29 height (m)|");
    EXPECT_EQ(read.entries.at(42113).text, "-32767");
    // Zone 16 needs no double parameters, so their tag must be absent; the zone 23 test covers the
    // other case.
    EXPECT_EQ(read.entries.count(34736), 0U);
    const auto& keys = read.entries.at(34735);
    EXPECT_EQ(keys.type, 3);
    // Compared with what geo_keys returns, so this shows that the keys reach the file unchanged as
    // SHORTs (type 3), not that their values are right.
    const geotiff::GeoKeys expected_keys = geotiff::geo_keys(kNad27Zone16);
    EXPECT_EQ(keys.numbers,
              std::vector<double>(expected_keys.directory.begin(), expected_keys.directory.end()));

    // Runs over whole tiles, pads included: a 300 x 257 grid is read as 512 x 512, and whatever
    // lies outside the grid must be -32767.
    for (int r = 0; r < read.padded_height; ++r)
    {
        for (int col = 0; col < read.padded_width; ++col)
        {
            const double expected =
                r < c.rows && col < c.columns ? grid.expected(r, col, c.floats) : -32767.0;
            // Exact comparison is intended, since a float widens to double without loss. FAIL
            // leaves the test at the first bad pixel instead of reporting thousands.
            if (read.sample(r, col) != expected)
            {
                FAIL() << "pixel (" << r << ", " << col << ") is " << read.sample(r, col)
                       << ", not " << expected;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GeoTiffLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& layout)
                         { return std::string(layout.param.name); });

TEST(GeoTiffWriter, TheBytesDoNotDependOnTheThreads)
{
    fixture::TempDir dir;
    // 700 x 900 makes 3 x 4 = 12 tiles, more than the largest thread count tried, so threads have
    // to take several tiles each.
    const TestGrid grid(700, 900);
    for (const bool floats : {false, true})
    {
        for (const TiffCompression compression :
             {TiffCompression::kLzw, TiffCompression::kDeflate, TiffCompression::kNone})
        {
            SCOPED_TRACE(std::string(floats ? "Float32 " : "Int16 ") +
                         std::to_string(static_cast<int>(compression)));
            // The one-thread file is the reference for the other counts, which include the 0 that
            // other tests pass.
            const fixture::Bytes one =
                write_file(dir.file("one.tif"), grid.grid(floats), kNad27Zone16, compression, 1);
            ASSERT_FALSE(one.empty());
            for (const int threads : {2, 3, 8, 0})
            {
                SCOPED_TRACE(threads);
                EXPECT_BYTES_EQ(write_file(dir.file("many.tif"), grid.grid(floats), kNad27Zone16,
                                           compression, threads),
                                one);
            }
        }
    }
}

// The raw bytes of every tile of the TIFF at path; empty when it cannot be read.
std::vector<fixture::Bytes> raw_tiles(const std::filesystem::path& path)
{
    std::vector<fixture::Bytes> tiles;
    TIFF* tif = TIFFOpen(path.string().c_str(), "r");
    if (tif == nullptr)
    {
        return tiles;
    }
    for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
    {
        // The byte count is the compressed size, and TIFFReadRawTile hands the bytes over
        // undecoded, so the codec's own output gets compared.
        fixture::Bytes bytes(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, t)));
        if (TIFFReadRawTile(tif, t, bytes.data(), static_cast<tmsize_t>(bytes.size())) !=
            static_cast<tmsize_t>(bytes.size()))
        {
            // A partial list is dropped, so a caller gets all the tiles or none. The break still
            // passes through TIFFClose.
            tiles.clear();
            break;
        }
        tiles.push_back(bytes);
    }
    TIFFClose(tif);
    return tiles;
}

// The grid's tiles written by libtiff itself, its predictor and codec on each whole tile.
void write_with_libtiff(const std::filesystem::path& path, const geotiff::Grid& grid,
                        TiffCompression compression)
{
    TIFF* tif = TIFFOpen(path.string().c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const bool floats = grid.values != nullptr;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(grid.columns));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(grid.rows));
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256U);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 256U);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, floats ? 32 : 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, floats ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_INT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Anything but kLzw is written as DEFLATE, so call this with those two compressions only.
    TIFFSetField(tif, TIFFTAG_COMPRESSION,
                 compression == TiffCompression::kLzw ? COMPRESSION_LZW
                                                      : COMPRESSION_ADOBE_DEFLATE);
    // Must follow the compression: libtiff knows the predictor tag only once a codec that supports
    // it is chosen.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, floats ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
    // One whole tile, 131072 bytes for Int16 or 262144 for Float32, refilled row by row for each
    // tile.
    std::vector<std::uint8_t> samples(256 * 256 * (floats ? 4 : 2));
    for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
    {
        const std::size_t row_bytes = samples.size() / 256;
        for (int r = 0; r < 256; ++r)
        {
            // Samples and pads come from geotiff's own fill_tile_row, so a difference between the
            // files points to predictor or codec. The sample values themselves are checked by the
            // layout test.
            geotiff::fill_tile_row(grid, static_cast<int>(t), r,
                                   samples.data() + static_cast<std::size_t>(r) * row_bytes);
        }
        ASSERT_GE(
            TIFFWriteEncodedTile(tif, t, samples.data(), static_cast<tmsize_t>(samples.size())), 0);
    }
    TIFFClose(tif);
}

// The writer applies the predictors itself and has libtiff only compress: its tiles are the
// bytes libtiff's own predictor and codec give.
TEST(GeoTiffWriter, TheTilesAreTheBytesOfLibtiffsOwnPredictorAndCodec)
{
    fixture::TempDir dir;
    // Two rows of three tiles, with pads on the right and at the bottom.
    const TestGrid grid(300, 520);
    for (const bool floats : {false, true})
    {
        for (const TiffCompression compression : {TiffCompression::kLzw, TiffCompression::kDeflate})
        {
            SCOPED_TRACE(std::string(floats ? "Float32 " : "Int16 ") +
                         (compression == TiffCompression::kLzw ? "LZW" : "DEFLATE"));
            const auto ours = dir.file("ours.tif");
            const auto theirs = dir.file("theirs.tif");
            ASSERT_FALSE(write_file(ours, grid.grid(floats), kNad27Zone16, compression, 3).empty());
            write_with_libtiff(theirs, grid.grid(floats), compression);
            const std::vector<fixture::Bytes> expected = raw_tiles(theirs);
            const std::vector<fixture::Bytes> actual = raw_tiles(ours);
            // The fixed count keeps two unreadable files, both giving empty lists, from passing as
            // equal.
            ASSERT_EQ(expected.size(), 6U);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t t = 0; t < expected.size(); ++t)
            {
                SCOPED_TRACE("tile " + std::to_string(t));
                EXPECT_BYTES_EQ(actual[t], expected[t]);
            }
        }
    }
}

TEST(GeoTiffWriter, CompressionShrinksASmoothGrid)
{
    fixture::TempDir dir;
    TestGrid grid(512, 512);
    for (int i = 0; i < 512 * 512; ++i)
    {
        // Written in place, so the row pointers stay valid. Each row climbs from 1000 to 1127, one
        // step every four columns. The values array keeps its old numbers, hence the Int16 grids
        // below.
        grid.cells[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(1000 + i % 512 / 4);
    }
    const std::size_t none =
        write_file(dir.file("none.tif"), grid.grid(false), kNad27Zone16, TiffCompression::kNone, 0)
            .size();
    const std::size_t lzw =
        write_file(dir.file("lzw.tif"), grid.grid(false), kNad27Zone16, TiffCompression::kLzw, 0)
            .size();
    // The samples alone take 524288 bytes, and the header and tags come on top. LZW has to get
    // below a twentieth of the whole file.
    EXPECT_GT(none, 512U * 512U * 2U);
    EXPECT_LT(lzw * 20, none);
}

TEST(GeoTiffWriter, AUserDefinedZoneCarriesItsParameters)
{
    fixture::TempDir dir;
    const TestGrid grid(5, 7);
    // Differs from the shared reference in zone, vertical datum and unit, and each of the three
    // shows up in the citation text below.
    const geotiff::Reference zone23{geotiff::Datum::kNad27, 23, geotiff::VerticalDatum::kNavd88,
                                    geotiff::ElevationUnit::kUsFeet};
    const auto path = dir.file("zone23.tif");
    ASSERT_FALSE(write_file(path, grid.grid(false), zone23, TiffCompression::kLzw, 0).empty());
    const fixture::TiffRead read = fixture::read_tiff(path);
    ASSERT_EQ(read.fault, "");
    // Central meridian, latitude of origin, false easting, false northing, scale. The meridian
    // follows from the zone: 23 * 6 - 183 = -45.
    EXPECT_EQ(read.entries.at(34736).numbers,
              (std::vector<double>{-45.0, 0.0, 500000.0, 0.0, 0.9996}));
    EXPECT_EQ(read.entries.at(34737).text, "NAD27 / UTM zone 23N + NAVD88 height (ftUS)|");
}

// The values whose stored elevation the DEM writes, at each bound of the rule.
TEST(GeoTiffWriter, AValueHoldsAnElevationAsTheDemTakesIt)
{
    struct ValueCase
    {
        float value;
        bool elevation;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The whole part decides, so the accepted values lie strictly between -1000 and 30001: -999.99
    // and 30000.99 pass, -1000 and 30001 do not. 40000, -1.0e9, NaN and the infinities do not fit
    // an int16, so the range must be settled before any conversion. The 1.0e-40 pair is subnormal
    // and counts as zero elevation.
    const ValueCase cases[] = {
        {0.0F, true},       {-0.5F, true},      {2098.37F, true},  {-999.99F, true},
        {-1000.0F, false},  {-1000.5F, false},  {30000.99F, true}, {30001.0F, false},
        {-32767.0F, false}, {-32766.0F, false}, {32767.9F, false}, {40000.0F, false},
        {-1.0e9F, false},   {nan, false},       {inf, false},      {-inf, false},
        {1.0e-40F, true},   {-1.0e-40F, true},
    };
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(geotiff::holds_elevation(c.value), c.elevation);
    }
}

} // namespace
