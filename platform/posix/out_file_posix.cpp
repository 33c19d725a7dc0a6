// The output file's opens on a POSIX system: the temporary file made beside the name with
// mkostemp and made known to the signal handlers, a FIFO or a device opened as it is, and a
// descriptor the program holds.
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_names.h"

namespace platform
{
namespace
{

// Permission bits for a new file: 0666 less the umask, as open() would give them.
mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

bool OutFile::open_descriptor(int fd)
{
    // A descriptor the program was started without holds its own /dev/null, or nothing.
    if (standard_stream_was_closed(fd) || ::fcntl(fd, F_GETFD) < 0)
    {
        error_number_ = EBADF;
        return false;
    }
    file_size_signal_.emplace();
    file_ = fd;
    owns_file_ = false;
    open_ = true;
    return true;
}

OutFile::Temporary OutFile::open_temporary(const char* name)
{
    const std::string path = name;
    struct stat status;
    const bool there = ::stat(name, &status) == 0;
    if (path.empty() || (there && !S_ISREG(status.st_mode)))
    {
        return Temporary::kOpenDirectly;
    }
    // A link is followed: the file it names is the one replaced, the link stays.
    std::string target;
    if (!end_of_links(path, target))
    {
        return Temporary::kOpenDirectly;
    }
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
    {
        return Temporary::kOpenDirectly;
    }
    // The signals wait until their handlers know the file, so that none ends the program
    // between the file's creation and then and leaves it behind.
    int fd;
    int create_error;
    {
        const SignalsHeld held;
        temporary_path_ = directory + ".kelvane2-XXXXXX";
        fd = ::mkostemp(&temporary_path_[0], O_CLOEXEC);
        create_error = errno;
        if (fd >= 0 && !remove_on_signal(temporary_path_.c_str()))
        {
            // More outputs at once than the handlers keep: none is left behind unwatched.
            ::close(fd);
            ::unlink(temporary_path_.c_str());
            fd = -1;
            create_error = EMFILE;
        }
        if (fd >= 0)
        {
            final_path_ = target;
        }
    }
    if (fd < 0)
    {
        temporary_path_.clear();
        error_number_ = create_error;
        return Temporary::kFailed;
    }
    // The DEM gets the permissions of the file it replaces, or those of a new file.
    ::fchmod(fd, there ? static_cast<mode_t>(status.st_mode & 07777) : new_file_mode());
    file_ = fd;
    return Temporary::kCreated;
}

bool OutFile::open_directly(const char* name)
{
    int fd;
    do
    {
        fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        error_number_ = errno;
        return false;
    }
    file_ = fd;
    return true;
}

} // namespace platform
