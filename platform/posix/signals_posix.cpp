// Signals that end the program: SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (a pipe written
// to whose reader has gone) get a handler while something is to be undone, which undoes it
// and lets the signal end the program as it would have; SIGXFSZ is ignored while an output
// is written.
#include "platform/signals.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace platform
{
namespace
{

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr std::size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The paths to remove and the restore functions to call; null slots are free. Written only
// with the signals held, read by the handler.
constexpr std::size_t kPathSlots = 4;
constexpr std::size_t kRestoreSlots = 2;
std::atomic<const char*> g_paths[kPathSlots];
std::atomic<void (*)()> g_restores[kRestoreSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<void (*)()>::is_always_lock_free, "read in a signal handler");

// How many paths and restore functions are registered; the handlers are in place while
// this is above 0.
int g_users = 0;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};

extern "C" void undo_and_reraise(int signal_number)
{
    for (auto& slot : g_paths)
    {
        const char* path = slot.exchange(nullptr);
        if (path != nullptr)
        {
            ::unlink(path);
        }
    }
    for (auto& slot : g_restores)
    {
        void (*restore)() = slot.exchange(nullptr);
        if (restore != nullptr)
        {
            restore();
        }
    }
    // The signal's own action ends the program with the usual status once the handler
    // returns and the signal, blocked while it runs, is delivered again.
    struct sigaction default_action;
    std::memset(&default_action, 0, sizeof default_action);
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
}

void ending_signal_set(sigset_t& set)
{
    sigemptyset(&set);
    for (const int signal_number : kEndingSignals)
    {
        sigaddset(&set, signal_number);
    }
}

// Puts the handlers in place for the first user; a signal that is ignored keeps being so.
void add_user()
{
    if (g_users++ > 0)
    {
        return;
    }
    for (std::size_t i = 0; i < kSignalCount; ++i)
    {
        struct sigaction current;
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        {
            continue;
        }
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = undo_and_reraise;
        ending_signal_set(action.sa_mask);
        g_installed[i] = ::sigaction(kEndingSignals[i], &action, &g_previous[i]) == 0;
    }
}

// Puts the earlier actions back after the last user.
void drop_user()
{
    if (g_users == 0 || --g_users > 0)
    {
        return;
    }
    for (std::size_t i = 0; i < kSignalCount; ++i)
    {
        if (g_installed[i])
        {
            ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
    }
}

template <typename T, std::size_t N> bool take_slot(std::atomic<T> (&slots)[N], T value)
{
    const SignalsHeld held;
    for (auto& slot : slots)
    {
        if (slot.load() == nullptr)
        {
            slot.store(value);
            add_user();
            return true;
        }
    }
    return false;
}

template <typename T, std::size_t N> void free_slot(std::atomic<T> (&slots)[N], T value)
{
    const SignalsHeld held;
    for (auto& slot : slots)
    {
        if (slot.load() == value)
        {
            slot.store(nullptr);
            drop_user();
            return;
        }
    }
}

int g_file_size_users = 0;
struct sigaction g_previous_file_size;
bool g_file_size_replaced = false;

} // namespace

bool remove_on_signal(const char* path)
{
    return take_slot(g_paths, path);
}

void forget_on_signal(const char* path)
{
    free_slot(g_paths, path);
}

RestoreOnSignal::RestoreOnSignal(void (*restore)()) : restore_(restore)
{
    take_slot(g_restores, restore_);
}

// The handler empties the slot when it calls the function; then there is nothing to free.
RestoreOnSignal::~RestoreOnSignal()
{
    free_slot(g_restores, restore_);
}

static_assert(sizeof(sigset_t) <= 128, "SignalsHeld keeps the mask in place");

SignalsHeld::SignalsHeld()
{
    sigset_t set;
    ending_signal_set(set);
    ::sigprocmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(previous_mask_));
}

SignalsHeld::~SignalsHeld()
{
    ::sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(previous_mask_), nullptr);
}

FileSizeSignalIgnored::FileSizeSignalIgnored()
{
    if (g_file_size_users++ > 0)
    {
        return;
    }
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    g_file_size_replaced = ::sigaction(SIGXFSZ, &ignore, &g_previous_file_size) == 0;
}

FileSizeSignalIgnored::~FileSizeSignalIgnored()
{
    if (--g_file_size_users > 0)
    {
        return;
    }
    if (g_file_size_replaced)
    {
        ::sigaction(SIGXFSZ, &g_previous_file_size, nullptr);
        g_file_size_replaced = false;
    }
}

} // namespace platform
