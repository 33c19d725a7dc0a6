// The program's one answer to the signals that end it: what has to be undone first (a
// temporary output file removed, the terminal's settings put back), then the signal's own
// action. A signal the program was started with ignored (nohup's SIGHUP) stays ignored.
#pragma once

namespace platform
{

// Removes path (a temporary file of the program's own) should a signal end the program,
// until forget_on_signal(path). The text must stay in place until then. Holds a few paths
// at once: the DEM and its preview are written side by side. False when none is free.
bool remove_on_signal(const char* path);
void forget_on_signal(const char* path);

// Calls restore, which must be async-signal-safe, should a signal end the program, until
// the guard ends. The console puts the terminal's settings back through it.
class RestoreOnSignal
{
  public:
    explicit RestoreOnSignal(void (*restore)());
    ~RestoreOnSignal();
    RestoreOnSignal(const RestoreOnSignal&) = delete;
    RestoreOnSignal& operator=(const RestoreOnSignal&) = delete;

  private:
    void (*restore_)();
};

// Holds the ending signals back while alive: a temporary file is created and made known to
// the handlers with none of them between, and outputs take their names with none of them
// cutting the renames short. One that comes meanwhile acts when the hold ends.
class SignalsHeld
{
  public:
    SignalsHeld();
    // Trivial in the Windows form only; the POSIX form puts the signal mask back.
    ~SignalsHeld(); // NOLINT(performance-trivially-destructible)
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    alignas(16) unsigned char previous_mask_[128];
};

// Holds the ending signals back from now until the program ends, whatever SignalsHeld comes
// and goes meanwhile; one that comes then is dropped when the program ends. Once a run's last
// outputs are in place there is nothing left for a signal to undo, and the run ends with its
// own status.
void hold_signals_until_exit();

// While alive, a write past the file-size limit fails with EFBIG instead of ending the
// program with SIGXFSZ, so that the writer removes its temporary file and says why.
class FileSizeSignalIgnored
{
  public:
    FileSizeSignalIgnored();
    // Trivial in the Windows form only; the POSIX form puts the SIGXFSZ action back.
    ~FileSizeSignalIgnored(); // NOLINT(performance-trivially-destructible)
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;
};

} // namespace platform
