// The I/O floor of a conversion as a program of its own, linked statically so that its start
// costs what a process start must: reads each input file to its end in 64 KiB reads, then
// creates the output and writes `size` bytes to it in 64 KiB writes. An input that is a folder
// stands for every file in it, read in the order the folder lists them, as the converter finds
// the modules of a transfer in a folder. With -d, each input is one transfer's folder and gets
// an output of its own, OUTDIR/<folder name>.out, as `kelvane2 -d OUTDIR` writes a DEM a transfer.
//   kelvane_io_floor OUTPUT SIZE INPUT...
//   kelvane_io_floor -d OUTDIR SIZE FOLDER...
// Exit status 0 when every file was read and every output written and closed, 1 otherwise.
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

char block[64 * 1024];

bool read_file(int fd)
{
    ssize_t n = 0;
    while ((n = ::read(fd, block, sizeof block)) > 0)
    {
    }
    return n == 0;
}

// Reads the file at path to its end, or every file in it when it is a folder.
bool read_input(const char* path)
{
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
    {
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0)
    {
        ::close(fd);
        return false;
    }
    if (!S_ISDIR(status.st_mode))
    {
        const bool read = read_file(fd);
        return ::close(fd) == 0 && read;
    }
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr)
    {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(folder))
    {
        if (entry->d_name[0] == '.')
        {
            continue;
        }
        const int file = ::openat(fd, entry->d_name, O_RDONLY);
        ok = file >= 0 && read_file(file) && ::close(file) == 0 && ok;
    }
    ::closedir(folder);
    return ok;
}

bool write_output(const char* path, unsigned long long size)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
    {
        return false;
    }
    unsigned long long left = size;
    while (left > 0)
    {
        const unsigned long long n = left < sizeof block ? left : sizeof block;
        if (::write(fd, block, n) != static_cast<ssize_t>(n))
        {
            ::close(fd);
            return false;
        }
        left -= n;
    }
    return ::close(fd) == 0;
}

// The last part of a folder's path, without the slashes that end it.
std::string folder_name(const char* path)
{
    std::string name(path);
    while (name.size() > 1 && name.back() == '/')
    {
        name.pop_back();
    }
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "-d") == 0)
    {
        const std::string folder = argv[2];
        const unsigned long long size = std::strtoull(argv[3], nullptr, 10);
        bool ok = true;
        for (int i = 4; i < argc; ++i)
        {
            ok = read_input(argv[i]) &&
                 write_output((folder + '/' + folder_name(argv[i]) + ".out").c_str(), size) && ok;
        }
        return ok ? 0 : 1;
    }
    if (argc < 3)
    {
        return 2;
    }
    for (int i = 3; i < argc; ++i)
    {
        if (!read_input(argv[i]))
        {
            return 1;
        }
    }
    return write_output(argv[1], std::strtoull(argv[2], nullptr, 10)) ? 0 : 1;
}
