// The status line of a batch run on a terminal: "[37/120] 1107.tar.gz", rewritten in place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace cli
{

// "[index/count] name" cut to fit in columns - 1 characters (so the terminal never wraps it):
// a long name keeps its end, after "...". Control characters of the name are escaped.
std::string status_text(std::size_t index, std::size_t count, const std::string& name, int columns);

// One status line at the foot of standard error. Everything else written there must call
// clear() first; a disabled line (standard error not a terminal) writes nothing at all.
class StatusLine
{
  public:
    // write takes the bytes for standard error.
    StatusLine(bool enabled, int columns, std::function<void(const std::string&)> write);

    // Replaces the line shown, if any, with status_text(index, count, name).
    void show(std::size_t index, std::size_t count, const std::string& name);
    // Removes the line shown, if any, leaving the cursor at the start of the empty line.
    void clear();

  private:
    bool enabled_;
    int columns_;
    std::function<void(const std::string&)> write_;
    bool shown_ = false;
};

} // namespace cli
