// What the fuzz targets share: one reader of a fresh converter on a module served from
// memory, the console scripted, so a run touches neither the disk nor the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/KELVANE7.h"
#include "tests/support/reader_session.h"

namespace fuzzing
{

// Serves the input as the module `name`, points `buffer` of a fresh converter at it and
// runs `read` on that converter.
template <typename Read>
void run_reader(const std::uint8_t* data, std::size_t size, const char* name,
                std::string kelvane4::*buffer, Read read)
{
    fixture::ReaderSession session;
    session.files.put(name, std::vector<std::uint8_t>(data, data + size));
    session.k.*buffer = name;
    read(session.k);
}

} // namespace fuzzing
