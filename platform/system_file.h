// A file the system holds open for the program, and the calls that read, write and close it,
// rename a file over another and remove one: where the file classes reach the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{

#if defined(_WIN32)
// A HANDLE, the system's own type for an open file, and the null one for none.
using SystemFile = void*;
constexpr void* kNoSystemFile = nullptr;
#else
// A descriptor.
using SystemFile = int;
constexpr SystemFile kNoSystemFile = -1;
#endif

// The size of the blocks files are read and written in.
constexpr std::size_t kFileBlockSize = std::size_t{64} * 1024;

// Reads at most size bytes into data: how many were read, 0 at the end of the file, or -1
// with error set to the errno value of the failed read.
std::ptrdiff_t read_some(SystemFile file, std::uint8_t* data, std::size_t size, int& error);
// Writes all size bytes from data, with as many write calls as the system needs (one, unless
// it takes a part only); false when a write fails or takes nothing, with error set to its
// errno value (0 when the system gave none).
bool write_all(SystemFile file, const std::uint8_t* data, std::size_t size, int& error);
// Closes file; false, with error set, when the closing says that earlier writes failed.
bool close_system_file(SystemFile file, int& error);
// Gives the file at from the name to in one step, replacing what had that name; false with
// error set when it cannot.
bool replace_file(const std::string& from, const std::string& to, int& error);
// Removes the file at path, when there is one.
void remove_file(const std::string& path);

} // namespace platform
