// The arguments from the wide-character command line, split as the C runtime splits it, in
// UTF-8.
#include "platform/arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/windows/utf16_windows.h"

namespace platform
{

ProgramArguments::ProgramArguments(int argc, char** argv) : argc_(argc), argv_(argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr || count != argc)
    {
        // Kept as main received them when the command line cannot be split the same way.
        ::LocalFree(wide);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        texts_.push_back(utf8_text(std::wstring(wide[i])));
    }
    ::LocalFree(wide);
    for (auto& text : texts_)
    {
        pointers_.push_back(&text[0]);
    }
    pointers_.push_back(nullptr);
    argv_ = pointers_.data();
}

} // namespace platform
