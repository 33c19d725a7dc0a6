// A console device that answers from a script and records everything written to it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console.h"

namespace fixture
{

// A device that answers from a script and records everything written to it.
// A key wait consumes one byte of the script, as a key press on a pipe does.
class ScriptedConsole : public platform::ConsoleDevice
{
  public:
    explicit ScriptedConsole(std::string input = std::string());
    void write(const char* data, std::size_t size) override;
    void flush() override;
    int read_byte() override;
    bool wait_key() override;

    const std::string& output() const
    {
        return output_;
    }
    std::size_t input_left() const
    {
        return input_.size() - next_;
    }

  private:
    std::string input_;
    std::size_t next_ = 0;
    std::string output_;
};

} // namespace fixture
