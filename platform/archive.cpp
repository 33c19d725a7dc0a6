// Tar archives read with libarchive: tar formats only, gzip or no compression. The library is
// loaded when the first archive is read, so conversions of plain module files neither start
// slower nor take more memory for it: with its own dependencies it is 13 more libraries, and
// linking them at start-up would cost every conversion their loading time. Its file name
// comes from the build.
#include "platform/archive.h"

#if KELVANE_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <new>
#include <utility>

#include "platform/library.h"
#include "platform/system_file.h"

namespace platform
{
namespace
{

// A limit as the failure lines write it: "128 MiB", "1 GiB".
std::string size_text(std::uint64_t bytes)
{
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    if (bytes % kGiB == 0)
    {
        return std::to_string(bytes / kGiB) + " GiB";
    }
    return std::to_string(bytes / kMiB) + " MiB";
}

std::string member_too_large(const std::string& name)
{
    return "archive member " + name + " is larger than " + size_text(kArchiveMemberLimit);
}

std::string total_too_large()
{
    return "archive holds more than " + size_text(kArchiveTotalLimit) + " of modules";
}

// The libarchive functions used here, looked up in the loaded library.
struct Library
{
    decltype(&archive_read_new) read_new = nullptr;
    decltype(&archive_read_free) read_free = nullptr;
    decltype(&archive_read_support_format_tar) support_format_tar = nullptr;
    decltype(&archive_read_support_filter_gzip) support_filter_gzip = nullptr;
    decltype(&archive_read_open_filename) open_filename = nullptr;
    decltype(&archive_read_next_header) next_header = nullptr;
    decltype(&archive_read_data) read_data = nullptr;
    decltype(&archive_error_string) error_string = nullptr;
    decltype(&archive_entry_pathname) entry_pathname = nullptr;
    decltype(&archive_entry_filetype) entry_filetype = nullptr;
    decltype(&archive_entry_hardlink) entry_hardlink = nullptr;
    decltype(&archive_entry_size) entry_size = nullptr;
    decltype(&archive_entry_size_is_set) entry_size_is_set = nullptr;
    decltype(&archive_filter_bytes) filter_bytes = nullptr;
};

// Why the library could not be loaded: the loader's words.
std::string g_load_error;

void note_load_error()
{
    g_load_error = loader_error();
    if (g_load_error.empty())
    {
        g_load_error = "no reason given";
    }
}

// The library, loaded on first use; null, with g_load_error set, when it cannot be loaded.
const Library* library()
{
    static const Library* const loaded = []() -> const Library*
    {
        void* handle = open_library(KELVANE_LIBARCHIVE_NAME);
        if (handle == nullptr)
        {
            note_load_error();
            return nullptr;
        }
        static Library functions;
        const bool found =
            look_up(handle, "archive_read_new", functions.read_new) &&
            look_up(handle, "archive_read_free", functions.read_free) &&
            look_up(handle, "archive_read_support_format_tar", functions.support_format_tar) &&
            look_up(handle, "archive_read_support_filter_gzip", functions.support_filter_gzip) &&
            look_up(handle, "archive_read_open_filename", functions.open_filename) &&
            look_up(handle, "archive_read_next_header", functions.next_header) &&
            look_up(handle, "archive_read_data", functions.read_data) &&
            look_up(handle, "archive_error_string", functions.error_string) &&
            look_up(handle, "archive_entry_pathname", functions.entry_pathname) &&
            look_up(handle, "archive_entry_filetype", functions.entry_filetype) &&
            look_up(handle, "archive_entry_hardlink", functions.entry_hardlink) &&
            look_up(handle, "archive_entry_size", functions.entry_size) &&
            look_up(handle, "archive_entry_size_is_set", functions.entry_size_is_set) &&
            look_up(handle, "archive_filter_bytes", functions.filter_bytes);
        if (!found)
        {
            note_load_error();
            return nullptr;
        }
        return &functions;
    }();
    return loaded;
}

struct ArchiveCloser
{
    void operator()(struct archive* a) const
    {
        library()->read_free(a);
    }
};

using ArchiveHandle = std::unique_ptr<struct archive, ArchiveCloser>;

std::string library_error(struct archive* a, const char* fallback)
{
    const char* text = library()->error_string(a);
    return text != nullptr && text[0] != '\0' ? std::string(text) : std::string(fallback);
}

// Appends the data of the current entry to bytes, counting it into total; false with
// error set when the data is corrupt or passes a limit.
bool read_member_data(struct archive* a, const std::string& name, std::vector<std::uint8_t>& bytes,
                      std::uint64_t& total, std::string& error)
{
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kFileBlockSize]);
    for (;;)
    {
        const la_ssize_t n = library()->read_data(a, block.get(), kFileBlockSize);
        if (n == 0)
        {
            return true;
        }
        if (n < 0)
        {
            error = "cannot read the archive member " + name + ": " +
                    library_error(a, "the data ends early or is damaged");
            return false;
        }
        const auto count = static_cast<std::uint64_t>(n);
        if (bytes.size() + count > kArchiveMemberLimit)
        {
            error = member_too_large(name);
            return false;
        }
        if (total + count > kArchiveTotalLimit)
        {
            error = total_too_large();
            return false;
        }
        total += count;
        bytes.insert(bytes.end(), block.get(), block.get() + n);
    }
}

// Takes the member name, a hard link to the member target stored before it, as a copy of
// that member's bytes, counted into total; false with error set when the member linked to
// was not kept (it is no module) or the copy passes a limit.
bool copy_linked_member(const std::string& name, const std::string& target,
                        std::vector<ArchiveMember>& members, std::uint64_t& total,
                        std::string& error)
{
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        if (members[i].name != target)
        {
            continue;
        }
        const auto size = static_cast<std::uint64_t>(members[i].bytes.size());
        if (total + size > kArchiveTotalLimit)
        {
            error = total_too_large();
            return false;
        }
        total += size;
        ArchiveMember member;
        member.name = name;
        member.bytes = members[i].bytes;
        members.push_back(std::move(member));
        return true;
    }
    error = "archive member " + name + " is a hard link to " + target +
            ", which is no module; the archive must hold the module itself";
    return false;
}

// Reads the wanted members of the archive at path into members; false with error set when
// the archive cannot be read or passes a limit.
bool read_members(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::vector<ArchiveMember>& members, std::string& error)
{
    const Library* lib = library();
    if (lib == nullptr)
    {
        error = std::string("cannot read the archive: libarchive (") + KELVANE_LIBARCHIVE_NAME +
                ") cannot be loaded: " + g_load_error;
        return false;
    }
    ArchiveHandle a(lib->read_new());
    if (!a)
    {
        error = "out of memory for the archive reader";
        return false;
    }
    // Only the tar family and gzip: nothing here hands data to an outside program.
    lib->support_format_tar(a.get());
    lib->support_filter_gzip(a.get());
    if (lib->open_filename(a.get(), path.c_str(), kFileBlockSize) != ARCHIVE_OK)
    {
        // Opening reads ahead to tell the format, so a bad start shows here already.
        error = "cannot read the archive: " +
                library_error(a.get(), "the data ends early or is damaged");
        return false;
    }
    std::uint64_t total = 0;
    const std::string past_read_limit =
        "archive is larger than " + size_text(kArchiveReadLimit) + " uncompressed";
    for (;;)
    {
        struct archive_entry* entry = nullptr;
        const int status = lib->next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
        {
            break;
        }
        if ((status != ARCHIVE_OK && status != ARCHIVE_WARN) || entry == nullptr)
        {
            error = "cannot read the archive: " +
                    library_error(a.get(), "the data ends early or is damaged");
            return false;
        }
        // Everything read so far, the tar data of the members passed over included; a member
        // whose size would take the reading past the bound fails before it is passed over.
        const la_int64_t position = lib->filter_bytes(a.get(), 0);
        const std::uint64_t read_so_far = position > 0 ? static_cast<std::uint64_t>(position) : 0;
        const std::uint64_t declared_size =
            lib->entry_size_is_set(entry) != 0 && lib->entry_size(entry) > 0
                ? static_cast<std::uint64_t>(lib->entry_size(entry))
                : 0;
        if (read_so_far + declared_size > kArchiveReadLimit)
        {
            error = past_read_limit;
            return false;
        }
        const char* raw_name = lib->entry_pathname(entry);
        const char* link = lib->entry_hardlink(entry);
        if (raw_name == nullptr || (link == nullptr && lib->entry_filetype(entry) != AE_IFREG))
        {
            continue;
        }
        const std::string name = raw_name;
        if (!wanted(name))
        {
            continue;
        }
        // A hard link without data of its own is the member it links to, which tar stores
        // first.
        if (link != nullptr && (lib->entry_size_is_set(entry) == 0 || lib->entry_size(entry) <= 0))
        {
            if (!copy_linked_member(name, link, members, total, error))
            {
                return false;
            }
            continue;
        }
        // A size in the header that passes a limit fails the archive before any of the
        // member is read; the data read is counted as well, whatever the header says.
        if (lib->entry_size_is_set(entry) != 0 && lib->entry_size(entry) >= 0)
        {
            const auto declared = static_cast<std::uint64_t>(lib->entry_size(entry));
            if (declared > kArchiveMemberLimit)
            {
                error = member_too_large(name);
                return false;
            }
            if (total + declared > kArchiveTotalLimit)
            {
                error = total_too_large();
                return false;
            }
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

} // namespace

bool read_archive(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::vector<ArchiveMember>& members, std::string& error)
{
    members.clear();
    error.clear();
    // The members are held in growing containers, which report a shortage of memory only by
    // throwing. This is the one place the shortage is caught: it fails the archive, like any
    // other reason it cannot be read, instead of ending the process.
    bool read = false;
    try
    {
        read = read_members(path, wanted, members, error);
    }
    catch (const std::bad_alloc&)
    {
        error = "not enough memory to read the archive";
    }
    if (!read)
    {
        members.clear();
        members.shrink_to_fit();
    }
    return read;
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
