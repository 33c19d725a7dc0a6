// The program's arguments as UTF-8 text, whatever code page the system hands them over in.
#pragma once

#include <string>
#include <vector>

namespace platform
{

class ProgramArguments
{
  public:
    // From main's arguments: as they are on POSIX systems; on Windows read again from the
    // wide-character command line, so that names outside the code page keep their letters.
    ProgramArguments(int argc, char** argv);
    int count() const
    {
        return argc_;
    }
    char** values()
    {
        return argv_;
    }

  private:
    int argc_;
    char** argv_;
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

} // namespace platform
