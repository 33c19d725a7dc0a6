// Signals that end the program: every one a handler can catch whose default action ends it
// (SIGINT, SIGTERM, SIGHUP, SIGPIPE for a pipe whose reader has gone, SIGUSR1, SIGALRM, the
// real-time signals and the rest) gets a handler once something is to be undone, which
// undoes what is registered then and lets the signal end the program as it would have.
// SIGXFSZ is ignored instead while an output is written, so that a write past the file-size
// limit fails as a write.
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

// The signals with a fixed number whose default action ends the program, SIGXFSZ left out.
const int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
};

// Calls handle(signal_number) for each ending signal: the fixed ones, then the real-time ones
// this system has.
template <typename Handle> void for_each_ending_signal(Handle handle)
{
    for (const int signal_number : kEndingSignals)
    {
        handle(signal_number);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && signal_number < NSIG;
         ++signal_number)
    {
        handle(signal_number);
    }
#endif
}

// The ending signals as one set, made once.
const sigset_t& ending_signals()
{
    static const sigset_t set = []
    {
        sigset_t made;
        sigemptyset(&made);
        for_each_ending_signal([&made](int signal_number) { sigaddset(&made, signal_number); });
        return made;
    }();
    return set;
}

// The paths to remove and the restore functions to call; null slots are free. Written only
// with the signals held, read by the handler.
constexpr std::size_t kPathSlots = 4;
constexpr std::size_t kRestoreSlots = 2;
std::atomic<const char*> g_paths[kPathSlots];
std::atomic<void (*)()> g_restores[kRestoreSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<void (*)()>::is_always_lock_free, "read in a signal handler");

// By signal number, the action each had before the handler replaced it. The handlers are put
// in place once, for the first path or restore function registered, and stay until the
// program ends: with nothing registered a handler has nothing to undo and only gives the
// signal its earlier action, so the program ends as it would have without it.
bool g_handlers_in_place = false;
struct sigaction g_previous[NSIG];
// Set once the ending signals are held until the program ends.
bool g_held_until_exit = false;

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
    // The signal's earlier action (its default, or a sanitizer's handler that reports and
    // ends) ends the program with the usual status once the handler returns and the signal,
    // blocked while it runs, is delivered again.
    ::sigaction(signal_number, &g_previous[signal_number], nullptr);
    ::raise(signal_number);
}

// Puts the handlers in place, once, with one call for each signal that both sets the handler
// and gives the earlier action. A signal that was ignored is given back its action by a
// second call, which drops it should it have come meanwhile (the signals are held here), and
// so stays ignored.
void put_handlers_in_place()
{
    if (g_handlers_in_place)
    {
        return;
    }
    g_handlers_in_place = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = undo_and_reraise;
    action.sa_mask = ending_signals();
    for_each_ending_signal(
        [&action](int signal_number)
        {
            struct sigaction& previous = g_previous[signal_number];
            if (::sigaction(signal_number, &action, &previous) == 0 &&
                (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)
            {
                ::sigaction(signal_number, &previous, nullptr);
            }
        });
}

template <typename T, std::size_t N> bool take_slot(std::atomic<T> (&slots)[N], T value)
{
    const SignalsHeld held;
    for (auto& slot : slots)
    {
        if (slot.load() == nullptr)
        {
            slot.store(value);
            put_handlers_in_place();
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
    ::sigprocmask(SIG_BLOCK, &ending_signals(), reinterpret_cast<sigset_t*>(previous_mask_));
}

// It only added the ending signals to the mask: held until the program ends, they stay.
SignalsHeld::~SignalsHeld()
{
    if (!g_held_until_exit)
    {
        ::sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(previous_mask_), nullptr);
    }
}

void hold_signals_until_exit()
{
    g_held_until_exit = true;
    ::sigprocmask(SIG_BLOCK, &ending_signals(), nullptr);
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
