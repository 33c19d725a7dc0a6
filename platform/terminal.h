// Whether standard error is a terminal, and how wide it is, for a status line kept in place.
#pragma once

namespace platform
{

// True when standard error is a terminal (not a file, a pipe or closed).
bool error_is_terminal();

// Columns of the terminal on standard error, or 80 when it does not say.
int error_terminal_columns();

} // namespace platform
