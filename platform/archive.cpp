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

#include "platform/archive_functions.h"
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
// Declares one member; the names in a declaration take no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define KELVANE_MEMBER(member, function) decltype(&function) member = nullptr;
    KELVANE_ARCHIVE_FUNCTIONS(KELVANE_MEMBER)
#undef KELVANE_MEMBER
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
        bool found = true;
#define KELVANE_LOOK_UP(member, function)                                                          \
    found = found && look_up(handle, #function, functions.member);
        KELVANE_ARCHIVE_FUNCTIONS(KELVANE_LOOK_UP)
#undef KELVANE_LOOK_UP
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

// The archive at path opened for reading, tar formats and gzip only; null, with error set,
// when the library cannot be loaded or the archive cannot be opened.
ArchiveHandle open_archive(const std::string& path, std::string& error)
{
    const Library* lib = library();
    if (lib == nullptr)
    {
        error = std::string("cannot read the archive: libarchive (") + KELVANE_LIBARCHIVE_NAME +
                ") cannot be loaded: " + g_load_error;
        return nullptr;
    }
    ArchiveHandle a(lib->read_new());
    if (!a)
    {
        error = "out of memory for the archive reader";
        return nullptr;
    }
    // Only the tar family and gzip: nothing here hands data to an outside program.
    lib->support_format_tar(a.get());
    lib->support_filter_gzip(a.get());
    if (lib->open_filename(a.get(), path.c_str(), kFileBlockSize) != ARCHIVE_OK)
    {
        // Opening reads ahead to tell the format, so a bad start shows here already.
        error = "cannot read the archive: " +
                library_error(a.get(), "the data ends early or is damaged");
        return nullptr;
    }
    return a;
}

// Whether the reading stays within kArchiveReadLimit with the entry just read: everything
// read so far, the tar data of the members passed over included, and the entry's declared
// size, so that a member whose size would take the reading past the bound fails before it
// is passed over.
bool within_read_limit(struct archive* a, struct archive_entry* entry)
{
    const Library* lib = library();
    const la_int64_t position = lib->filter_bytes(a, 0);
    const std::uint64_t read_so_far = position > 0 ? static_cast<std::uint64_t>(position) : 0;
    const std::uint64_t declared_size =
        lib->entry_size_is_set(entry) != 0 && lib->entry_size(entry) > 0
            ? static_cast<std::uint64_t>(lib->entry_size(entry))
            : 0;
    return read_so_far + declared_size <= kArchiveReadLimit;
}

// A size in the header that passes a limit fails the archive before any of the member is
// read: false, with error set, then. The data read is counted as well, whatever the header
// says.
bool declared_size_fits(struct archive_entry* entry, const std::string& name, std::uint64_t total,
                        std::string& error)
{
    const Library* lib = library();
    if (lib->entry_size_is_set(entry) == 0 || lib->entry_size(entry) < 0)
    {
        return true;
    }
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
    return true;
}

// Reads the wanted members of the archive at path into members; false with error set when
// the archive cannot be read or passes a limit.
bool read_members(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                  std::vector<ArchiveMember>& members, std::string& error)
{
    ArchiveHandle a = open_archive(path, error);
    if (!a)
    {
        return false;
    }
    const Library* lib = library();
    std::uint64_t total = 0;
    for (;;)
    {
        struct archive_entry* entry = nullptr;
        const int status = lib->next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
        {
            return true;
        }
        if ((status != ARCHIVE_OK && status != ARCHIVE_WARN) || entry == nullptr)
        {
            error = "cannot read the archive: " +
                    library_error(a.get(), "the data ends early or is damaged");
            return false;
        }
        if (!within_read_limit(a.get(), entry))
        {
            error = "archive is larger than " + size_text(kArchiveReadLimit) + " uncompressed";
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
        if (!declared_size_fits(entry, name, total, error))
        {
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
