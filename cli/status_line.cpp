// Status line: carriage return, the text, erase to the end of the line; clearing erases it.
#include "cli/status_line.h"

#include <utility>

#include "platform/console.h"

namespace cli
{
namespace
{

// Back to column 1, then erase from the cursor to the end of the line (ANSI / ECMA-48).
constexpr const char* kReturn = "\r";
constexpr const char* kEraseToEnd = "\x1b[K";
constexpr const char* kCut = "...";

} // namespace

std::string status_text(std::size_t index, std::size_t count, const std::string& name, int columns)
{
    const std::string counter = "[" + std::to_string(index) + "/" + std::to_string(count) + "] ";
    std::string shown = platform::escaped_name(name);
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
    if (counter.size() + shown.size() <= room)
    {
        return counter + shown;
    }
    const std::string cut = kCut;
    if (counter.size() + cut.size() >= room)
    {
        return counter.substr(0, room);
    }
    // The end of the name, from the start of a character (not inside a UTF-8 sequence).
    std::size_t from = shown.size() - (room - counter.size() - cut.size());
    while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0U) == 0x80U)
    {
        ++from;
    }
    return counter + cut + shown.substr(from);
}

StatusLine::StatusLine(bool enabled, int columns, std::function<void(const std::string&)> write)
    : enabled_(enabled), columns_(columns), write_(std::move(write))
{
}

void StatusLine::show(std::size_t index, std::size_t count, const std::string& name)
{
    if (!enabled_)
    {
        return;
    }
    write_(kReturn + status_text(index, count, name, columns_) + kEraseToEnd);
    shown_ = true;
}

void StatusLine::clear()
{
    if (!enabled_ || !shown_)
    {
        return;
    }
    write_(std::string(kReturn) + kEraseToEnd);
    shown_ = false;
}

} // namespace cli
