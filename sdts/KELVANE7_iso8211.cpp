// ISO 8211 byte reader: a module's file taken as it was found, single-byte reads, leader
// numbers, and positioning CEL0 at its first data record.
// Defines: open_module_file ReadOneByte strip get_length strip_cel0_ddr
#include <cstddef>
#include <string>

#include "core/KELVANE7.h"
#include "core/numtext.h"
#include "sdts/iso8211.h"

namespace
{

// Low 16 bits of the decimal value of `text`.
std::int16_t low16_of_text(const char* text)
{
    return static_cast<std::int16_t>(platform::text_to_integer(text));
}

} // namespace

void kelvane4::open_module_file(platform::InFile& opened, const std::string& name)
{
    if (!infile1.take_over(opened))
    {
        infile1.open(name.c_str());
    }
}

// Returns the next byte of someFile, or 255 at and after end of file (the end-of-file
// flag is then set).
std::uint8_t kelvane4::ReadOneByte(platform::InFile& someFile)
{
    const int c = someFile.get();
    return c < 0 ? sdts::kEndOfFileByte : static_cast<std::uint8_t>(c);
}

// Skips count bytes (none for 0 or less), stopping at end of file.
void kelvane4::strip(platform::InFile& someFile, std::int16_t count)
{
    for (int i = 0; i < count; ++i)
    {
        ReadOneByte(someFile);
        if (someFile.eof())
        {
            return;
        }
    }
}

// Reads byte_number + 1 bytes (fewer at end of file) and returns their decimal value,
// low 16 bits.
std::int16_t kelvane4::get_length(platform::InFile& someFile, std::int16_t byte_number)
{
    char ddr_length[8];
    const int count = byte_number + 1;
    if (count <= 7)
    {
        int n = 0;
        for (; n < count; ++n)
        {
            ddr_length[n] = static_cast<char>(ReadOneByte(someFile));
        }
        ddr_length[n > 0 ? n : 0] = '\0';
        return low16_of_text(ddr_length);
    }
    // Wider than the usual leader numbers: read it whole all the same.
    std::string text;
    for (int n = 0; n < count; ++n)
    {
        const std::uint8_t byte = ReadOneByte(someFile);
        if (someFile.eof())
        {
            break;
        }
        text.push_back(static_cast<char>(byte));
    }
    return low16_of_text(text.c_str());
}

// Opens CEL0 on infile1 and leaves it at the first byte of its first data record, where the
// data descriptive record's length ends it; the framing then starts with that record.
void kelvane4::strip_cel0_ddr()
{
    open_module_file(cel0_opened, cel0_fileBuffer);
    // The length is read from the first block and its bytes given back, so that the skip
    // counts from the file's first byte, the length's own digits included.
    constexpr std::int16_t kLengthEnd = 4;
    infile1.look_ahead(kLengthEnd + 1);
    const std::size_t ahead = infile1.buffered();
    ddr_bytes = get_length(infile1, kLengthEnd);
    infile1.step_back(ahead - infile1.buffered());
    strip(infile1, ddr_bytes);
    leader_id = 0;
    cel0_record_number = 0;
    cel0_number_width = 0;
    cel0_lost = false;
}
