// Tar archives read with libarchive: tar formats only, gzip or no compression.
#include "platform/archive.h"

#if KELVANE_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace platform
{
namespace
{

constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

struct ArchiveCloser
{
    void operator()(struct archive* a) const
    {
        archive_read_free(a);
    }
};

using ArchiveHandle = std::unique_ptr<struct archive, ArchiveCloser>;

std::string library_error(struct archive* a, const char* fallback)
{
    const char* text = archive_error_string(a);
    return text != nullptr && text[0] != '\0' ? std::string(text) : std::string(fallback);
}

// Appends the data of the current entry to bytes, counting it into total; false with
// error set when the data is corrupt or passes a limit.
bool read_member_data(struct archive* a, const std::string& name, std::vector<std::uint8_t>& bytes,
                      std::uint64_t& total, std::string& error)
{
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlockSize]);
    for (;;)
    {
        const la_ssize_t n = archive_read_data(a, block.get(), kBlockSize);
        if (n == 0)
        {
            return true;
        }
        if (n < 0)
        {
            error = "cannot read the archive member " + name + ": " +
                    library_error(a, "unreadable data");
            return false;
        }
        const auto count = static_cast<std::uint64_t>(n);
        if (bytes.size() + count > kArchiveMemberLimit)
        {
            error = "archive member " + name + " is larger than 1 GiB";
            return false;
        }
        if (total + count > kArchiveTotalLimit)
        {
            error = "archive holds more than 2 GiB of modules";
            return false;
        }
        total += count;
        bytes.insert(bytes.end(), block.get(), block.get() + n);
    }
}

} // namespace

bool read_archive(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::vector<ArchiveMember>& members, std::string& error)
{
    members.clear();
    error.clear();
    ArchiveHandle a(archive_read_new());
    if (!a)
    {
        error = "out of memory for the archive reader";
        return false;
    }
    // Only the tar family and gzip: nothing here hands data to an outside program.
    archive_read_support_format_tar(a.get());
    archive_read_support_filter_gzip(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), kBlockSize) != ARCHIVE_OK)
    {
        // Opening reads ahead to tell the format, so a bad start shows here already.
        error = "cannot read the archive: " + library_error(a.get(), "unknown reason");
        return false;
    }
    std::uint64_t total = 0;
    for (;;)
    {
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
        {
            break;
        }
        if ((status != ARCHIVE_OK && status != ARCHIVE_WARN) || entry == nullptr)
        {
            error = "cannot read the archive: " + library_error(a.get(), "unreadable header");
            return false;
        }
        const char* raw_name = archive_entry_pathname(entry);
        if (archive_entry_filetype(entry) != AE_IFREG || raw_name == nullptr)
        {
            continue;
        }
        const std::string name = raw_name;
        if (!wanted(name))
        {
            continue;
        }
        if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0 &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > kArchiveMemberLimit)
        {
            error = "archive member " + name + " is larger than 1 GiB";
            return false;
        }
        ArchiveMember member;
        member.name = name;
        if (!read_member_data(a.get(), name, member.bytes, total, error))
        {
            return false;
        }
        members.push_back(std::move(member));
    }
    return true;
}

} // namespace platform

#else

namespace platform
{

bool read_archive(const std::string& path, const std::function<bool(const std::string&)>&,
                  std::vector<ArchiveMember>&, std::string& error)
{
    error = "cannot read " + path +
            ": this kelvane2 was built without libarchive "
            "(install libarchive-dev and build again)";
    return false;
}

} // namespace platform

#endif
