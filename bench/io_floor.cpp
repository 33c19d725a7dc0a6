// The I/O floor of one conversion as a program of its own, linked statically so that its start
// costs what a process start must: reads each input file to its end in 64 KiB reads, then
// creates the output and writes `size` bytes to it in 64 KiB writes.
//   kelvane_io_floor OUTPUT SIZE INPUT...
// Exit status 0 when every file was read and the output written and closed, 1 otherwise.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{

char block[64 * 1024];

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        return 2;
    }
    for (int i = 3; i < argc; ++i)
    {
        const int fd = ::open(argv[i], O_RDONLY);
        if (fd < 0)
        {
            return 1;
        }
        while (::read(fd, block, sizeof block) > 0)
        {
        }
        ::close(fd);
    }
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
    {
        return 1;
    }
    unsigned long long left = std::strtoull(argv[2], nullptr, 10);
    while (left > 0)
    {
        const unsigned long long n = left < sizeof block ? left : sizeof block;
        if (::write(fd, block, n) != static_cast<ssize_t>(n))
        {
            return 1;
        }
        left -= n;
    }
    return ::close(fd) == 0 ? 0 : 1;
}
