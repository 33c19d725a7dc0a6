// Places of paths on a POSIX system, held to what the standard library's file system calls
// tell of the same paths: the end of the links a path starts, made absolute, its longest part
// that is there resolved and the rest normalised by its text; a folder resolved with the last
// name kept; a real place. Over one tree of files, folders and links, in relative and absolute
// spellings, from several working directories, as root and as a user that may not look in a
// folder, and with memory running out.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "tests/support/failing_new.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

namespace
{

namespace fs = std::filesystem;

// The place as the library's calls tell it: the end of the links made absolute, then resolved
// as far as it is there; empty when either call fails.
std::string library_place(const std::string& path)
{
    std::string end;
    if (path.empty() || !platform::end_of_links(path, end))
    {
        return std::string();
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(end, error);
    if (error)
    {
        return std::string();
    }
    const fs::path place = fs::weakly_canonical(absolute, error);
    return error ? std::string() : place.string();
}

// The path with its folder made canonical and its last name kept, as the library tells it;
// false when it has no such name or the folder cannot be made canonical.
bool library_real_folder(const std::string& place, std::string& resolved)
{
    const fs::path next = place;
    std::error_code error;
    const fs::path parent = next.has_parent_path() ? next.parent_path() : fs::path(".");
    const fs::path directory = fs::canonical(parent, error);
    const fs::path name = next.filename();
    if (error || name.empty() || name == "." || name == "..")
    {
        return false;
    }
    resolved = (directory / name).string();
    return true;
}

bool library_real_place(const std::string& path, std::string& place)
{
    std::error_code error;
    place = fs::canonical(path, error).string();
    return !error;
}

// What each of the three tells of path, one line, the same whichever side told it.
std::string program_answers(const std::string& path)
{
    std::string folder = "-";
    std::string real = "-";
    const bool has_folder = platform::with_real_folder(path, folder);
    const bool has_real = platform::real_place(path, real);
    return "place '" + platform::place_of(path) + "' folder " + (has_folder ? "'" : "") + folder +
           (has_folder ? "'" : "") + " real " + (has_real ? "'" : "") + real +
           (has_real ? "'" : "");
}

std::string library_answers(const std::string& path)
{
    std::string folder = "-";
    std::string real = "-";
    const bool has_folder = library_real_folder(path, folder);
    const bool has_real = library_real_place(path, real);
    if (!has_real)
    {
        real = "-";
    }
    return "place '" + library_place(path) + "' folder " + (has_folder ? "'" : "") + folder +
           (has_folder ? "'" : "") + " real " + (has_real ? "'" : "") + real +
           (has_real ? "'" : "");
}

// Every path whose answers differ, with both sides; empty when all agree. told counts the
// paths to which the library gives a place, so that a table of places that cannot be told
// shows.
std::string differences(const std::vector<std::string>& paths, std::size_t* told = nullptr)
{
    std::string out;
    for (const auto& path : paths)
    {
        const std::string program = program_answers(path);
        const std::string library = library_answers(path);
        if (program != library)
        {
            out += path + "\n  program: " + program + "\n  library: " + library + "\n";
        }
        if (told != nullptr && !library_place(path).empty())
        {
            ++*told;
        }
    }
    return out;
}

// The working directory, changed while the guard lives.
class WorkingDirectory
{
  public:
    explicit WorkingDirectory(const std::string& directory)
    {
        char* held = ::getcwd(nullptr, 0);
        if (held != nullptr)
        {
            previous_ = held;
            std::free(held);
        }
        changed_ = ::chdir(directory.c_str()) == 0;
    }
    ~WorkingDirectory()
    {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0)
        {
            ADD_FAILURE() << "cannot go back to " << previous_;
        }
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    bool changed() const
    {
        return changed_;
    }

  private:
    std::string previous_;
    bool changed_ = false;
};

const std::string kLongName(NAME_MAX, 'n');
const std::string kTooLongName(NAME_MAX + 1, 'n');
// A name of 200 letters: 21 of them in a row make a path longer than PATH_MAX.
const std::string kDeepName(200, 'd');
constexpr int kDeepFolders = 21;

std::string deep_path(int folders)
{
    std::string path;
    for (int i = 0; i < folders; ++i)
    {
        path += (i == 0 ? "" : "/") + kDeepName;
    }
    return path;
}

// Folders nested under the folder of descriptor at, each named kDeepName, made one within the
// other by descriptor since their whole path is longer than the system takes.
bool make_deep(int at, int folders)
{
    int folder = ::dup(at);
    for (int i = 0; i < folders && folder >= 0; ++i)
    {
        const int next = ::mkdirat(folder, kDeepName.c_str(), 0755) == 0
                             ? ::openat(folder, kDeepName.c_str(), O_RDONLY | O_DIRECTORY)
                             : -1;
        ::close(folder);
        folder = next;
    }
    if (folder < 0)
    {
        return false;
    }
    ::close(folder);
    return true;
}

// Removes the folder name in the folder of descriptor at with all in it, by descriptor.
void remove_tree(int at, const char* name)
{
    const int folder = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder < 0)
    {
        ::unlinkat(at, name, 0);
        return;
    }
    DIR* listing = ::fdopendir(folder);
    std::vector<std::string> names;
    while (const dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr)
    {
        const std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..")
        {
            names.push_back(entry_name);
        }
    }
    for (const auto& entry_name : names)
    {
        remove_tree(::dirfd(listing), entry_name.c_str());
    }
    ::closedir(listing);
    ::unlinkat(at, name, AT_REMOVEDIR);
}

// The tree the places are told in: files and folders, links to each, relative and absolute,
// dangling ones, loops, links to "." and "..", a folder no user but its owner may look in,
// names as long as a name may be and folders nested past the longest path.
class PlaceTree
{
  public:
    PlaceTree()
    {
        const fs::path root = dir_.path();
        root_ = root.string();
        fs::create_directories(root / "real/sub");
        fs::create_directories(root / "locked");
        fs::create_directories(root / "deep");
        for (const char* file : {"real/file.dem", "real/sub/inner.dem", "locked/file.dem"})
        {
            EXPECT_TRUE(fixture::write_bytes(root / file, {1}));
        }
        EXPECT_TRUE(fixture::write_bytes(root / "real" / kLongName, {1}));
        const std::pair<const char*, std::string> links[] = {
            {"file-link", "real/file.dem"},
            {"abs-file-link", root_ + "/real/file.dem"},
            {"folder-link", "real"},
            {"abs-folder-link", root_ + "//real/"},
            {"slash-link", "real/"},
            {"dotted-link", "./real/./sub/../"},
            {"chain", "file-link"},
            {"dangling", "none/missing.dem"},
            {"abs-dangling", root_ + "/none.dem"},
            {"through-file", "real/file.dem/x"},
            {"loop1", "loop2"},
            {"loop2", "loop1"},
            {"self", "self"},
            {"dot-link", "."},
            {"up-link", ".."},
            {"root-link", "/"},
            {"real/sub/up", "../.."},
            {"real/sub/to-file", "../file.dem"},
            {"real/sub/to-new", "../new.dem"},
            {"locked-file", "locked/file.dem"},
            {"deep-link", "deep/" + deep_path(12)},
        };
        for (const auto& link : links)
        {
            fs::create_symlink(link.second, root / link.first);
        }
        const int deep = ::open((root / "deep").c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_TRUE(deep >= 0 && make_deep(deep, kDeepFolders));
        ::close(deep);
        // Only its owner may look in it; as root, a user other than root is needed to see it.
        ::chmod((root / "locked").c_str(), ::getuid() == 0 ? 0700 : 0);
    }
    ~PlaceTree()
    {
        ::chmod((dir_.path() / "locked").c_str(), 0700);
        const int folder = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
        remove_tree(folder, "deep");
        ::close(folder);
    }
    PlaceTree(const PlaceTree&) = delete;
    PlaceTree& operator=(const PlaceTree&) = delete;

    const std::string& root() const
    {
        return root_;
    }

  private:
    fixture::TempDir dir_;
    std::string root_;
};

// Paths from the tree's root, told in each spelling of spellings().
const std::vector<std::string>& tree_paths()
{
    static const std::vector<std::string> paths = []
    {
        std::vector<std::string> out = {
            // Files and folders, with separators, "." and ".." in every place.
            "real",
            "real/",
            "real//",
            "real/.",
            "real/./",
            "real/..",
            "real/../",
            "real/file.dem",
            "real//file.dem",
            "real/./file.dem",
            "real/sub/../file.dem",
            "real/sub/..//file.dem/",
            "./real/sub/inner.dem",
            "real/sub/../../real/sub/",
            ".",
            "./",
            "..",
            "../",
            "..//..",
            "../../..",
            "./.",
            "",
            "x/../..",
            // Missing parts, and what follows them.
            "new.dem",
            "./new.dem",
            "real/new.dem",
            "real/new.dem/",
            "real/new.dem/.",
            "real/new.dem/..",
            "none/new.dem",
            "none/../new.dem",
            "none/..",
            "none/../",
            "none/../..",
            "none/./",
            "none//",
            "none/.//..//x",
            "none/a/b/../../c",
            "none/../../../..",
            "none/../none/./x/",
            "real/none/../sub/inner.dem",
            // Paths through a file.
            "real/file.dem/",
            "real/file.dem/.",
            "real/file.dem/..",
            "real/file.dem/../x",
            "real/file.dem/x",
            "real/file.dem/x/../..",
            "file-link/",
            "file-link/x",
            // Links to files and folders, relative and absolute, at the end and inside.
            "file-link",
            "abs-file-link",
            "chain",
            "folder-link",
            "folder-link/",
            "folder-link/file.dem",
            "folder-link/../real",
            "folder-link/../x.dem",
            "folder-link/sub/../x",
            "abs-folder-link",
            "abs-folder-link/sub/",
            "slash-link",
            "slash-link/file.dem",
            "dotted-link",
            "dotted-link/new.dem",
            "dot-link",
            "dot-link/dot-link/real",
            "up-link",
            "up-link/x",
            "root-link",
            "root-link/..",
            "real/sub/up",
            "real/sub/up/real/sub/up/none/../x",
            "real/sub/up/..",
            "real/sub/to-file",
            "real/sub/to-new",
            "real/sub/to-new/",
            // Dangling links and loops.
            "dangling",
            "dangling/",
            "dangling/x",
            "dangling/../x",
            "abs-dangling",
            "through-file",
            "loop1",
            "loop1/",
            "loop1/x",
            "loop1/../x",
            "self",
            "self/x",
            // A file behind a folder that may not be looked in.
            "locked",
            "locked/",
            "locked/file.dem",
            "locked/none.dem",
            "locked/none/../x",
            "locked/..",
            "locked/../real",
            "locked/./file.dem",
            "locked-file",
            // Names as long as a name may be, and longer.
            "real/" + kLongName,
            "real/" + kLongName + "/",
            "real/" + kTooLongName,
            "none/" + kLongName + "/../x",
            "none/" + kTooLongName,
            kTooLongName + "/..",
            // Folders that are there, and missing ones, past the longest path.
            "deep/" + deep_path(5),
            "deep/" + deep_path(kDeepFolders),
            "deep/" + deep_path(kDeepFolders) + "/new.dem",
            "deep/" + deep_path(5) + "/new.dem",
            "deep/" + deep_path(19) + "/new.dem",
            "deep-link",
            "deep-link/" + deep_path(5),
            "deep-link/" + deep_path(9) + "/new.dem",
            "deep-link/" + deep_path(9) + "/../../new.dem",
            "none/" + deep_path(kDeepFolders),
            "none/" + deep_path(kDeepFolders) + "/../../x",
            "real/" + deep_path(30) + "/..",
        };
        return out;
    }();
    return paths;
}

// Absolute paths, whatever the working directory.
const std::vector<std::string> kAbsolutePaths = {
    "/",
    "//",
    "///",
    "/.",
    "/..",
    "/../..",
    "/tmp",
    "//tmp",
    "/none-of-the-tree",
    "//..//tmp",
    "/tmp/",
    "/tmp/.",
    "/dev/null",
    "/dev/fd/1",
    "/dev/./fd/1",
    "/dev//stdout",
    "/proc/self/fd/0",
    "/proc/self",
    "/proc/self/cwd",
    "/proc/self/cwd/x",
    "/proc/self/cwd/../x",
    "/none-of-the-tree/x/../y",
    "/none-of-the-tree/..",
};

// Each path of the tree as it is (from the working directory), from the root of the tree,
// with "//" and "/./" after it, from the root of the file system without the leading '/',
// and through the process's link to its working directory.
std::vector<std::string> spellings(const std::string& root, const std::string& from_root)
{
    std::vector<std::string> out;
    for (const auto& path : tree_paths())
    {
        out.push_back(path);
        out.push_back(root + "/" + path);
        out.push_back(root + "//" + path);
        out.push_back(root + "/./" + path);
        out.push_back(from_root + "/" + path);
        out.push_back("/proc/self/cwd/" + path);
    }
    return out;
}

TEST(PathPlaces, AgreeWithTheLibraryOnEveryPathOfTheTree)
{
    PlaceTree tree;
    const std::string& root = tree.root();
    // From the tree's root, from the root of the file system and from a folder in the tree.
    struct From
    {
        std::string directory;
        std::string root_spelt; // the tree's root from there
    };
    const From froms[] = {
        {root, "."},
        {"/", root.substr(1)},
        {root + "/real/sub", "../.."},
    };
    for (const From& from : froms)
    {
        SCOPED_TRACE("working directory " + from.directory);
        WorkingDirectory working(from.directory);
        ASSERT_TRUE(working.changed());
        std::vector<std::string> paths = spellings(root, from.root_spelt);
        paths.insert(paths.end(), kAbsolutePaths.begin(), kAbsolutePaths.end());
        std::size_t told = 0;
        EXPECT_EQ(differences(paths, &told), "");
        // Most of them have a place: the table is not one of failures.
        EXPECT_GT(told, paths.size() * 3 / 4) << told << " of " << paths.size();
    }
}

// The rules the table holds the program to, spelt out for a few paths: each with the place
// the library gives it.
TEST(PathPlaces, KeepTheRulesOfTheLibrary)
{
    PlaceTree tree;
    const std::string& root = tree.root();
    WorkingDirectory working(root);
    ASSERT_TRUE(working.changed());
    struct Case
    {
        std::string path;
        std::string place; // after the tree's root, or after its parent; "-" for none
        bool from_parent = false;
    };
    const Case cases[] = {
        {"real/file.dem", "/real/file.dem"},
        {"real/", "/real"},   // a folder that is there loses its separator
        {"none//", "/none/"}, // a missing one keeps one
        {"none/..", "/"},
        {"none/../..", "/", true},             // by the text, and a separator after the last name
        {"real/file.dem/", "/real/file.dem/"}, // a file is no folder: the separator is text
        {"real/file.dem/..", "/real/"},
        {"folder-link/../x.dem", "/x.dem"}, // ".." after a link goes up from where it leads
        {"real/sub/up/real/sub/up/none/../x", "/x"},
        {"dangling", "/none/missing.dem"},
        {"dangling/../x", "/x"},
        {"real/sub/to-new", "/real/new.dem"},
        {"loop1", "-"},
        {"loop1/x", "-"},
        {"real/" + kTooLongName, "-"},
    };
    const std::string parent = fs::path(root).parent_path().string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::string expected = c.place == "-"  ? std::string()
                                     : c.from_parent ? parent + c.place
                                                     : root + c.place;
        EXPECT_EQ(library_place(c.path), expected);
        EXPECT_EQ(platform::place_of(c.path), expected);
    }
}

// A user that may not look in a folder cannot tell the places behind it, nor can the library:
// as root, the places are told again in a child that runs as another user.
TEST(PathPlaces, AgreeWithTheLibraryWhereAFolderMayNotBeLookedIn)
{
    PlaceTree tree;
    const std::string& root = tree.root();
    std::vector<std::string> paths = spellings(root, root.substr(1));
    paths.insert(paths.end(), kAbsolutePaths.begin(), kAbsolutePaths.end());
    if (::getuid() != 0)
    {
        WorkingDirectory working(root);
        ASSERT_TRUE(working.changed());
        EXPECT_EQ(differences(paths), "");
        EXPECT_EQ(platform::place_of("locked/none.dem"), "");
        return;
    }
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(pipe_ends[0]);
        // 65534: the user and group that own nothing.
        std::string report;
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
            ::chdir(root.c_str()) != 0)
        {
            report = "cannot run as another user";
        }
        else
        {
            report = differences(paths);
            if (!platform::place_of("locked/none.dem").empty() ||
                library_place("locked/file.dem") != "")
            {
                report += "a place behind the folder is told\n";
            }
        }
        const char* at = report.data();
        std::size_t left = report.size();
        while (left > 0)
        {
            const ssize_t written = ::write(pipe_ends[1], at, left);
            if (written <= 0)
            {
                break;
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string report;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report, "");
}

// Memory that runs out while a place is told ends the telling with the shortage; it never
// gives another place, nor none, that would let an output pass for another file than a
// module's.
TEST(PathPlaces, MemoryRunningOutGivesNoOtherPlace)
{
    PlaceTree tree;
    const std::string& root = tree.root();
    WorkingDirectory working(root);
    ASSERT_TRUE(working.changed());
    const std::string paths[] = {
        "new.dem",  "real/sub/../none/./x/../new.dem",    "folder-link/sub/../new.dem/",
        "dangling", root + "//real/sub/up/real/file.dem",
    };
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path);
        const std::string expected = library_place(path);
        ASSERT_FALSE(expected.empty());
        bool threw = true;
        for (long allowed = 0; threw && allowed < 10000; ++allowed)
        {
            std::string place;
            bool same = false;
            threw = false;
            {
                const fixture::NewLimitGuard limit(allowed);
                try
                {
                    place = platform::place_of(path);
                    same = platform::same_place(path, expected);
                }
                catch (const std::bad_alloc&)
                {
                    threw = true;
                }
            }
            if (!threw)
            {
                EXPECT_EQ(place, expected) << allowed << " allocations";
                EXPECT_TRUE(same) << allowed << " allocations";
            }
        }
        EXPECT_FALSE(threw);
    }
}

} // namespace
