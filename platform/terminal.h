// Whether standard error is a terminal, and how wide it is, for a status line kept in place.
#pragma once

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

} // namespace platform
