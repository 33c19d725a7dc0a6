// The scripted console device.
#include "tests/support/scripted_console.h"

#include <utility>

namespace fixture
{

// Plays a script back byte by byte through next_, which key waits advance too, and gathers all
// writes in output_.
ScriptedConsole::ScriptedConsole(std::string input) : input_(std::move(input)) {}

void ScriptedConsole::write(const char* data, std::size_t size)
{
    output_.append(data, size);
}

void ScriptedConsole::flush() {}

int ScriptedConsole::read_byte()
{
    if (next_ >= input_.size())
    {
        return -1;
    }
    // Through unsigned char, byte 0xFF reads as 255, not as the -1 that marks the end.
    return static_cast<unsigned char>(input_[next_++]);
}

bool ScriptedConsole::wait_key()
{
    return read_byte() >= 0;
}

} // namespace fixture
