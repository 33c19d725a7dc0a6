// The program's one answer to Ctrl-C, Ctrl-Break and the closing of its console on Windows:
// what has to be undone first (temporary output files removed, what the console asked to put
// back), then the end of the program with the status Windows gives a program Ctrl-C ends,
// whether or not anything was written (under Wine the default would end it with 0). The
// handler runs on a thread of its own, so the names it removes are copied in while their slot
// is free and published last; while outputs take their names it waits.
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

// Above 0 while SignalsHeld objects live; set once the interruptions are held until the end.
std::atomic<int> g_held{0};
std::atomic<bool> g_held_until_exit{false};

BOOL WINAPI end_on_interruption(DWORD)
{
    // While held, the interruption waits on its own thread; held until the end, the program
    // ends first, with its own status.
    while (g_held.load() > 0 || g_held_until_exit.load())
    {
        ::Sleep(10);
    }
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

// The handler knows a file from the moment remove_on_signal returns, so there is no window
// for it to miss; what is held back is the end of the program while outputs take their names.
SignalsHeld::SignalsHeld() : previous_mask_()
{
    g_held.fetch_add(1);
}

SignalsHeld::~SignalsHeld()
{
    g_held.fetch_sub(1);
}

void hold_signals_until_exit()
{
    g_held_until_exit.store(true);
}

// Windows has no file-size signal: a write past a limit fails as a write.
FileSizeSignalIgnored::FileSizeSignalIgnored() = default;

FileSizeSignalIgnored::~FileSizeSignalIgnored() = default;

} // namespace platform
