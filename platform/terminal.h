// Standard error as a terminal: whether it is one, how wide it is, and writes that take no buffer.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

// True when standard error is a terminal (not a file, a pipe or closed).
bool error_is_terminal();

// Columns of the terminal on standard error, or 80 when it does not say.
int error_terminal_columns();

// Writes text to standard error as it is, in one write call where the system allows: for
// text that is not whole lines, such as a status line rewritten in place.
void write_error_bytes(const std::string& text);

// Writes size bytes from data to standard error with as few write calls as the system allows:
// one, unless it takes a part only (a full pipe that is not atomic for so much).
void write_error_data(const char* data, std::size_t size);

} // namespace platform
