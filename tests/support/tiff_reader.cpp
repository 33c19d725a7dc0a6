// The test reader of TIFF files: the directory by hand, the tiles through libtiff.
#include "tests/support/tiff_reader.h"

#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace fixture
{
namespace
{

// Reads a TIFF in two passes that fill one TiffRead. read_directory parses the header and first
// directory from the raw bytes; read_tiles then opens the file again through libtiff and decodes
// the pixels, but only if the first pass left fault empty. Problems are reported as text in fault,
// and whatever was filled in before one stays in the result.
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Low byte first, so 0x2A 0x00 gives 42. Past the end the result is 0, which a caller cannot
    // tell from a stored 0.
    return at + 2 <= b.size() ? static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8)) : 0;
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return at + 4 <= b.size() ? (u16(b, at) | (u16(b, at + 2) << 16)) : 0;
}

// Bytes a value of the type takes: BYTE, ASCII, SHORT, LONG, RATIONAL, ..., DOUBLE.
std::uint32_t type_size(std::uint16_t type)
{
    switch (type)
    {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        // An unknown type gets size 0, so its entry is kept with type and count but no values.
        return 0;
    }
}

void read_directory(const std::vector<std::uint8_t>& b, TiffRead& read)
{
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || u16(b, 2) != 42)
    {
        read.fault = "not a little-endian classic TIFF";
        return;
    }
    read.directory_offset = u32(b, 4);
    // An offset past the end gives a count of 0 here, and the directory_end check below then
    // reports it.
    const std::uint32_t count = u16(b, read.directory_offset);
    const std::size_t first = read.directory_offset + 2;
    // Two bytes of count, 12 per entry, then 4 for the next directory's offset: 10 entries at
    // offset 8 start at 10 and end at 134.
    read.directory_end = static_cast<std::uint32_t>(first + 12 * count + 4);
    if (read.directory_end > b.size())
    {
        read.fault = "the directory runs past the end of the file";
        return;
    }
    read.next_directory = u32(b, first + 12 * count);
    // Stays at the directory's end when every value fits inside its entry.
    read.tag_data_end = read.directory_end;
    std::uint32_t previous_tag = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::size_t at = first + 12 * i;
        const auto tag = static_cast<std::uint16_t>(u16(b, at));
        // Equal tags count as unsorted too. Parsing goes on, so the remaining entries are still
        // filled in.
        if (i > 0 && tag <= previous_tag)
        {
            read.fault = "the entries are not sorted by tag";
        }
        previous_tag = tag;
        TiffEntry entry;
        entry.type = static_cast<std::uint16_t>(u16(b, at + 2));
        entry.count = u32(b, at + 4);
        const std::uint32_t size = type_size(entry.type) * entry.count;
        std::size_t value = at + 8;
        // Up to 4 bytes sit in the entry itself, such as two SHORTs; for more, such as one DOUBLE,
        // that field holds the offset of the value instead.
        if (size > 4)
        {
            value = u32(b, at + 8);
            read.tag_data_end = std::max<std::uint32_t>(read.tag_data_end,
                                                        static_cast<std::uint32_t>(value + size));
        }
        if (value + size > b.size())
        {
            read.fault = "a tag's value runs past the end of the file";
            return;
        }
        for (std::uint32_t k = 0; k < entry.count; ++k)
        {
            const std::size_t v = value + k * type_size(entry.type);
            switch (entry.type)
            {
            case 2:
                // Zeros are dropped wherever they stand, so zero-separated strings would run
                // together.
                if (b[v] != 0)
                {
                    entry.text += static_cast<char>(b[v]);
                }
                break;
            case 3:
                entry.numbers.push_back(u16(b, v));
                break;
            case 4:
                entry.numbers.push_back(u32(b, v));
                break;
            case 12:
            {
                // Joining the halves as an integer, low half first, gives the right bits whatever
                // the host's byte order.
                const std::uint64_t bits = u32(b, v) | (std::uint64_t{u32(b, v + 4)} << 32);
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                entry.numbers.push_back(d);
                break;
            }
            default:
                break;
            }
        }
        read.entries[tag] = entry;
    }
}

void quiet(const char*, const char*, va_list) {}

void read_tiles(const std::filesystem::path& path, TiffRead& read)
{
    // The handler is global to libtiff and stays set after this call; errors still go to libtiff's
    // error handler.
    TIFFSetWarningHandler(quiet);
    TIFF* tif = TIFFOpen(path.string().c_str(), "r");
    if (tif == nullptr)
    {
        read.fault = "libtiff cannot open the file";
        return;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tile_width = 0;
    std::uint32_t tile_length = 0;
    std::uint16_t bits = 0;
    std::uint16_t format = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format);
    // A file stored in strips has no tile tags, so it ends here as well.
    if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width) != 1 ||
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_length) != 1 || tile_width != tile_length ||
        tile_width == 0)
    {
        read.fault = "not square tiles";
        TIFFClose(tif);
        return;
    }
    read.width = static_cast<int>(width);
    read.height = static_cast<int>(height);
    read.tile_side = static_cast<int>(tile_width);
    // Rounded up to whole tiles: a width of 300 with tiles of 256 gives 2 across and a padded
    // width of 512.
    const int across = (read.width + read.tile_side - 1) / read.tile_side;
    const int down = (read.height + read.tile_side - 1) / read.tile_side;
    read.padded_width = across * read.tile_side;
    read.padded_height = down * read.tile_side;
    read.samples.assign(static_cast<std::size_t>(read.padded_width) *
                            static_cast<std::size_t>(read.padded_height),
                        0.0);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
    const std::size_t side = tile_width;
    for (int t = 0; t < across * down; ++t)
    {
        // Edge tiles are decoded at full size, padding included, so a shorter result counts as a
        // failure. The tiles not reached keep samples of 0.0.
        if (TIFFReadEncodedTile(tif, static_cast<std::uint32_t>(t), tile.data(),
                                static_cast<tmsize_t>(tile.size())) !=
            static_cast<tmsize_t>(tile.size()))
        {
            read.fault = "libtiff cannot read tile " + std::to_string(t);
            break;
        }
        // Tiles are numbered row by row: with 2 across and a side of 256, tile 3 has its corner at
        // row 256, column 256.
        const std::size_t top = static_cast<std::size_t>(t / across) * side;
        const std::size_t left = static_cast<std::size_t>(t % across) * side;
        for (std::size_t i = 0; i < side * side; ++i)
        {
            double value = 0;
            if (bits == 16 && format == SAMPLEFORMAT_INT)
            {
                std::int16_t v = 0;
                std::memcpy(&v, tile.data() + 2 * i, 2);
                value = v;
            }
            else if (bits == 32 && format == SAMPLEFORMAT_IEEEFP)
            {
                float v = 0;
                std::memcpy(&v, tile.data() + 4 * i, 4);
                value = v;
            }
            else
            {
                read.fault = "neither Int16 nor Float32 samples";
                TIFFClose(tif);
                return;
            }
            // i runs row by row inside the tile: with a side of 256, i = 257 is its row 1, column
            // 1.
            read.samples[(top + i / side) * static_cast<std::size_t>(read.padded_width) + left +
                         i % side] = value;
        }
    }
    TIFFClose(tif);
}

} // namespace

// An entry with several numbers, or with none because it is text or an undecoded type, gives -1 as
// well.
double TiffRead::number(std::uint16_t tag) const
{
    const auto found = entries.find(tag);
    return found == entries.end() || found->second.numbers.size() != 1 ? -1.0
                                                                       : found->second.numbers[0];
}

TiffRead read_tiff(const std::filesystem::path& path)
{
    TiffRead read;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened yields no bytes and is reported as not being a TIFF.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    read_directory(bytes, read);
    if (read.fault.empty())
    {
        read_tiles(path, read);
    }
    return read;
}

} // namespace fixture
