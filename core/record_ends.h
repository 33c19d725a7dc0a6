// What follows each 1024-character unit of the DEM (the Type A record and every Type B block):
// nothing, a line feed, or a carriage return and a line feed. The Type C record never has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dem
{

enum class RecordEnds : std::uint8_t
{
    kNone, // no line end: 1024-byte records, as the USGS distributed its DEMs
    kLf,   // one line feed: 1025-byte records
    kCrLf, // CR LF: 1026-byte units, the dialogue's DEM
};

// The end of a Type B block: positions 1021-1024 blank, then the record end, padded to eight
// bytes so that one fixed-size copy puts it; `size` of them belong to the block.
struct BlockEnd
{
    char bytes[8];
    std::size_t size;
};

constexpr BlockEnd block_end(RecordEnds ends)
{
    switch (ends)
    {
    case RecordEnds::kNone:
        return {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 4};
    case RecordEnds::kLf:
        return {{' ', ' ', ' ', ' ', '\n', ' ', ' ', ' '}, 5};
    case RecordEnds::kCrLf:
        break;
    }
    return {{' ', ' ', ' ', ' ', '\r', '\n', ' ', ' '}, 6};
}

// The bytes after a unit: "", "\n" or "\r\n".
inline const char* record_end_text(RecordEnds ends)
{
    return ends == RecordEnds::kNone ? "" : (ends == RecordEnds::kLf ? "\n" : "\r\n");
}

// The form that the command line's name ("none", "lf", "crlf") gives; false for any other
// name.
inline bool record_ends_named(const std::string& name, RecordEnds& ends)
{
    if (name == "none" || name == "lf" || name == "crlf")
    {
        ends = name == "none" ? RecordEnds::kNone
                              : (name == "lf" ? RecordEnds::kLf : RecordEnds::kCrLf);
        return true;
    }
    return false;
}

} // namespace dem
