// The program's one answer to Ctrl-C, Ctrl-Break and the closing of its console on Windows:
// what has to be undone first (temporary output files removed, what the console asked to put
// back), then the end of the program with the status Windows gives a program Ctrl-C ends,
// whether or not anything was written (under Wine the default would end it with 0). The
// handler runs on a thread of its own, so the names it removes are copied in while their slot
// is free and published last.
#include "platform/signals.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <windows.h>

#include "platform/windows/utf16_windows.h"

namespace platform
{
namespace
{

constexpr std::size_t kPathSlots = 4;
constexpr std::size_t kRestoreSlots = 4;
constexpr std::size_t kWideName = 32768; // the longest name the wide-character calls take

// Each slot: the UTF-8 name it was given (to find it again) and its wide form (to remove it).
struct PathSlot
{
    std::atomic<const char*> owner{nullptr};
    std::atomic<bool> ready{false};
    wchar_t wide[kWideName];
};
PathSlot g_paths[kPathSlots];
std::atomic<void (*)()> g_restores[kRestoreSlots];

BOOL WINAPI end_on_interruption(DWORD)
{
    for (auto& restore : g_restores)
    {
        void (*const function)() = restore.exchange(nullptr);
        if (function != nullptr)
        {
            function();
        }
    }
    for (PathSlot& slot : g_paths)
    {
        if (slot.ready.exchange(false))
        {
            // Open with delete sharing, the file goes when the process ends and closes it.
            ::DeleteFileW(slot.wide);
        }
    }
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// From the start, so that an interruption ends every run with the same status.
struct Installed
{
    Installed()
    {
        ::SetConsoleCtrlHandler(end_on_interruption, TRUE);
    }
};
const Installed g_installed;

} // namespace

bool remove_on_signal(const char* path)
{
    const std::wstring wide = wide_text(path);
    if (wide.empty() || wide.size() >= kWideName)
    {
        return false;
    }
    for (PathSlot& slot : g_paths)
    {
        const char* free_slot = nullptr;
        if (slot.owner.compare_exchange_strong(free_slot, path))
        {
            std::memcpy(slot.wide, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
            slot.ready.store(true);
            return true;
        }
    }
    return false;
}

void forget_on_signal(const char* path)
{
    for (PathSlot& slot : g_paths)
    {
        if (slot.owner.load() == path)
        {
            slot.ready.store(false);
            slot.owner.store(nullptr);
            return;
        }
    }
}

RestoreOnSignal::RestoreOnSignal(void (*restore)()) : restore_(restore)
{
    for (auto& slot : g_restores)
    {
        void (*free_slot)() = nullptr;
        if (slot.compare_exchange_strong(free_slot, restore))
        {
            return;
        }
    }
}

RestoreOnSignal::~RestoreOnSignal()
{
    for (auto& slot : g_restores)
    {
        void (*mine)() = restore_;
        if (slot.compare_exchange_strong(mine, nullptr))
        {
            return;
        }
    }
}

// The handler knows a file from the moment remove_on_signal returns, and there is no window
// for it to miss: nothing to hold back.
SignalsHeld::SignalsHeld() : previous_mask_() {}

SignalsHeld::~SignalsHeld() = default;

// Windows has no file-size signal: a write past a limit fails as a write.
FileSizeSignalIgnored::FileSizeSignalIgnored() = default;

FileSizeSignalIgnored::~FileSizeSignalIgnored() = default;

} // namespace platform
