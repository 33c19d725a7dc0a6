// The files a run writes, the DEM and the preview picture: what they may not name, what a
// failure or a signal leaves, the names of descriptors, and the signals the caller ignores.
#include "tests/support/byte_compare.h"
#include "tests/support/child_process.h"
#include "tests/support/kelvane_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usgs_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const char* const kBinary = KELVANE_BINARY;

using fixture::run_kelvane;

// Every regular file under directory with its bytes, by path relative to it.
std::map<std::string, fixture::Bytes> files_under(const fs::path& directory)
{
    std::map<std::string, fixture::Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
    {
        if (entry.is_regular_file())
        {
            files[fs::relative(entry.path(), directory).string()] =
                fixture::file_bytes(entry.path());
        }
    }
    return files;
}

// Each of the files' names, with the first difference of its bytes, where after differs
// from before; empty when every file is as it was and no file came or went.
std::string changes(const std::map<std::string, fixture::Bytes>& before,
                    const std::map<std::string, fixture::Bytes>& after)
{
    std::string text;
    for (const auto& file : before)
    {
        const auto now = after.find(file.first);
        if (now == after.end())
        {
            text += file.first + " is gone; ";
        }
        else
        {
            const ::testing::AssertionResult same =
                fixture::bytes_equal("now", "before", now->second, file.second);
            if (!same)
            {
                text += file.first + " changed: " + same.message() + "; ";
            }
        }
    }
    for (const auto& file : after)
    {
        if (before.count(file.first) == 0)
        {
            text += file.first + " is new; ";
        }
    }
    return text;
}

// A transfer in temp/t, an old DEM and an old picture in temp/out, and the transfer as an
// archive in temp/t.tar.gz.
struct Scene
{
    fixture::TempDir temp;
    fs::path input;
    fs::path out;
    fs::path dem;
    fs::path png;
    fs::path archive;
    fixture::Bytes old_dem = fixture::text_bytes("an earlier DEM, to be kept whole");
    fixture::Bytes old_png = fixture::text_bytes("an earlier picture, to be kept whole");

    Scene()
        : input(temp.file("t")), out(temp.file("out")), dem(out / "1107.dem"),
          png(out / "1107.png"), archive(temp.file("t.tar.gz"))
    {
        fs::create_directories(input);
        fs::create_directories(out);
        EXPECT_TRUE(fixture::write_transfer(input, "1107",
                                            fixture::build_transfer(fixture::sample_1107()),
                                            fixture::FileNames::kUpperCase));
        EXPECT_TRUE(fixture::write_bytes(dem, old_dem));
        EXPECT_TRUE(fixture::write_bytes(png, old_png));
        EXPECT_EQ(
            fixture::run_child({"tar", "czf", archive.string(), "-C", input.string(), "."}).status,
            0);
    }
};

// Waits until directory holds count names (the old files and the temporary ones beside them);
// false when it does not within five seconds.
bool wait_for_names(const fs::path& directory, std::size_t count)
{
    for (int i = 0; i < 500; ++i)
    {
        if (fixture::names_in(directory).size() == count)
        {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// Starts a run, with a preview or not, whose INPUT is a FIFO named like an archive: the run
// waits there with its temporary files made beside the old ones, until the FIFO is opened.
pid_t start_held_run(const Scene& scene, const std::string& fifo, const fixture::ChildSetup& setup,
                     bool with_preview)
{
    std::vector<std::string> args = {kBinary, "-q", fifo, scene.dem.string()};
    if (with_preview)
    {
        args.insert(args.begin() + 2, {"--preview", scene.png.string()});
    }
    const pid_t pid = fixture::spawn_child(args, setup);
    EXPECT_TRUE(wait_for_names(scene.out, with_preview ? 4 : 3))
        << "no temporary files beside the old DEM and picture";
    return pid;
}

// A pipe for a child's standard error that is full: the child's first write to it waits
// until the test reads. Its ends, read and write; the write end is the test's to close.
struct FullPipe
{
    int ends[2] = {-1, -1};

    FullPipe()
    {
        EXPECT_EQ(pipe(ends), 0);
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const char filler[512] = {};
        while (write(ends[1], filler, sizeof filler) > 0)
        {
        }
        // The child shares the descriptor's flags: its writes are to wait, not fail.
        fcntl(ends[1], F_SETFL, flags);
    }
    ~FullPipe()
    {
        close(ends[0]);
        close_write_end();
    }
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    void close_write_end()
    {
        if (ends[1] >= 0)
        {
            close(ends[1]);
            ends[1] = -1;
        }
    }
    // Everything written to the pipe until its last writer has closed it.
    std::string drain() const
    {
        std::string text;
        char block[4096];
        for (ssize_t n; (n = read(ends[0], block, sizeof block)) > 0;)
        {
            text.append(block, static_cast<std::size_t>(n));
        }
        return text;
    }
};

// Waits until path holds other bytes than old; false when it does not within five seconds.
bool wait_for_new_bytes(const fs::path& path, const fixture::Bytes& old)
{
    for (int i = 0; i < 500; ++i)
    {
        if (fixture::file_bytes(path) != old)
        {
            return true;
        }
        usleep(10000);
    }
    return false;
}

#if KELVANE_HAVE_LIBPNG

// A preview that names what the run reads or its own DEM, by any spelling and whether the
// file is there yet or not, or an output named like a module of the transfer in another case,
// is refused with one line before anything is written: every file keeps its bytes and none is
// added.
TEST(PreviewOutput, ClashesAreRefusedAndNothingIsWritten)
{
    Scene scene;
    const std::string prefix = (scene.input / "1107").string();
    const std::string cel0 = (scene.input / "1107CEL0.DDF").string();
    const std::string xref = (scene.input / "1107XREF.DDF").string();
    const std::string dem = scene.dem.string();
    const fs::path link = scene.out / "link.png";
    fs::create_symlink(scene.dem, link);
    // Links to files not there yet: a picture and a DEM that would both be made as new.dem.
    const std::string new_dem = (scene.out / "new.dem").string();
    const fs::path link_to_new = scene.out / "new-link.png";
    fs::create_symlink("new.dem", link_to_new);
    const fs::path dem_link_to_new = scene.out / "new-link.dem";
    fs::create_symlink(new_dem, dem_link_to_new);
    // A folder beside new.dem, and from outside it a linked folder whose link to "../new.dem"
    // reaches out/new.dem (read by its text, it would be temp/new.dem).
    fs::create_directories(scene.out / "sub");
    fs::create_symlink("../new.dem", scene.out / "sub" / "up.png");
    fs::create_symlink(scene.out / "sub", scene.temp.file("jump"));
    fs::create_symlink(scene.out, scene.temp.file("out-link"));
    const std::string lower_ldef = (scene.input / "1107ldef.ddf").string();
    const std::string lower_xref = (scene.input / "1107xref.ddf").string();
    // A transfer whose XREF is a link to a file of another name, and the first transfer's
    // folder through a link.
    const fs::path linked = scene.temp.file("linked");
    const fs::path store = scene.temp.file("store");
    fs::create_directories(linked);
    fs::create_directories(store);
    ASSERT_TRUE(fixture::write_transfer(linked, "1107",
                                        fixture::build_transfer(fixture::sample_1107()),
                                        fixture::FileNames::kUpperCase));
    fs::rename(linked / "1107XREF.DDF", store / "XREF.BIN");
    fs::create_symlink("../store/XREF.BIN", linked / "1107XREF.DDF");
    fs::create_symlink(scene.input, scene.temp.file("t-link"));
    const std::string through_link = (scene.temp.file("t-link") / "1107").string();
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        std::string line;
        fs::path working_dir; // empty: the test's own
    };
    const Case cases[] = {
        {"the OUTPUT", {"--preview", dem, prefix, dem}, dem + ": is the OUTPUT as well", {}},
        {"the OUTPUT by another path",
         {"--preview", (scene.out / "." / "1107.dem").string(), prefix, dem},
         (scene.out / "." / "1107.dem").string() + ": is the OUTPUT as well",
         {}},
        {"the OUTPUT through a link",
         {"--preview", link.string(), prefix, dem},
         link.string() + ": is the OUTPUT as well",
         {}},
        {"the OUTPUT not yet there, through a link",
         {"--preview", link_to_new.string(), prefix, new_dem},
         link_to_new.string() + ": is the OUTPUT as well",
         {}},
        {"the picture not yet there, through the OUTPUT's link",
         {"--preview", new_dem, prefix, dem_link_to_new.string()},
         new_dem + ": is the OUTPUT as well",
         {}},
        {"the OUTPUT not yet there, with ./",
         {"--preview", "./new.dem", prefix, "new.dem"},
         "./new.dem: is the OUTPUT as well",
         scene.out},
        {"the OUTPUT not yet there, through a folder and ..",
         {"--preview", "sub/../new.dem", prefix, "new.dem"},
         "sub/../new.dem: is the OUTPUT as well",
         scene.out},
        {"the OUTPUT not yet there, through a folder not there and ..",
         {"--preview", "none/../new.dem", prefix, "new.dem"},
         "none/../new.dem: is the OUTPUT as well",
         scene.out},
        {"the OUTPUT not yet there, absolute against relative",
         {"--preview", new_dem, prefix, "new.dem"},
         new_dem + ": is the OUTPUT as well",
         scene.out},
        {"the OUTPUT not yet there, relative against absolute",
         {"--preview", "new.dem", prefix, new_dem},
         "new.dem: is the OUTPUT as well",
         scene.out},
        {"the OUTPUT not yet there, through a relative link not yet resolved",
         {"--preview", "new-link.png", prefix, "./new.dem"},
         "new-link.png: is the OUTPUT as well",
         scene.out},
        {"the OUTPUT not yet there, through a linked folder",
         {"--preview", (scene.temp.file("out-link") / "new.dem").string(), prefix, new_dem},
         (scene.temp.file("out-link") / "new.dem").string() + ": is the OUTPUT as well",
         {}},
        {"the OUTPUT not yet there, through a link that climbs out of a linked folder",
         {"--preview", "jump/up.png", prefix, new_dem},
         "jump/up.png: is the OUTPUT as well",
         scene.temp.path()},
        {"the module INPUT names", {"--preview", cel0, cel0, dem}, cel0 + ": is the input", {}},
        {"a module the prefix names",
         {"--preview", xref, prefix, dem},
         xref + ": is the module",
         {}},
        {"a module the prefix names, in another case",
         {"--preview", lower_ldef, prefix, dem},
         lower_ldef + ": is named like the module " + (scene.input / "1107LDEF.DDF").string() +
             " of the transfer",
         {}},
        {"a module in another case, by another spelling",
         {"--preview", "../t/1107cel0.ddf", "./1107", dem},
         "../t/1107cel0.ddf: is named like the module ./1107CEL0.DDF of the transfer",
         scene.input},
        {"the OUTPUT named like a module in another case",
         {prefix, lower_xref},
         lower_xref + ": is named like the module " + xref + " of the transfer",
         {}},
        {"the OUTPUT named like the file a module links to, in another case",
         {(linked / "1107").string(), (store / "xref.bin").string()},
         (store / "xref.bin").string() + ": is named like the module " +
             (linked / "1107XREF.DDF").string() + " of the transfer",
         {}},
        {"the OUTPUT named like the file a module links to, the INPUT their folder",
         {linked.string(), (store / "Xref.Bin").string()},
         (store / "Xref.Bin").string() + ": is named like the module " +
             (linked / "1107XREF.DDF").string() + " of the transfer",
         {}},
        {"the OUTPUT named like a module read through a linked folder",
         {through_link, lower_ldef},
         lower_ldef + ": is named like the module " + through_link + "LDEF.DDF of the transfer",
         {}},
        {"a preview named like a module read through a linked folder",
         {"--preview", lower_xref, through_link, dem},
         lower_xref + ": is named like the module " + through_link + "XREF.DDF of the transfer",
         {}},
        {"the archive",
         {"--preview", scene.archive.string(), scene.archive.string(), dem},
         scene.archive.string() + ": is the input",
         {}},
        {"standard output with OUTPUT -",
         {"--preview", "/dev/stdout", prefix, "-"},
         "/dev/stdout: is the OUTPUT as well",
         {}},
    };
    const auto before = files_under(scene.temp.path());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fixture::ChildSetup setup;
        setup.working_dir = c.working_dir;
        const fixture::ChildResult r = run_kelvane(c.args, setup);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.compare(0, 10 + c.line.size(), "kelvane2: " + c.line), 0) << r.err;
        EXPECT_NE(r.err.find("; not written over\n"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(changes(before, files_under(scene.temp.path())), "");
    }
}

// A picture that cannot be written, whether it cannot be created or its writes fail, fails
// the run with one line and leaves the old DEM and the old picture as they were.
TEST(PreviewOutput, AFailedPictureKeepsTheOldDemAndPicture)
{
    Scene scene;
    const std::string prefix = (scene.input / "1107").string();
    struct Case
    {
        const char* what;
        std::string preview;
        std::string line;
    };
    const Case cases[] = {
        {"a missing folder", (scene.out / "none" / "p.png").string(),
         ": cannot create: No such file or directory"},
        {"a full disk", "/dev/full", ": cannot write: No space left on device"},
    };
    const auto before = files_under(scene.temp.path());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fixture::ChildResult r =
            run_kelvane({"--preview", c.preview, prefix, scene.dem.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kelvane2: " + c.preview + c.line + "\n");
        EXPECT_EQ(changes(before, files_under(scene.temp.path())), "");
    }
}

// Both outputs are written to temporary files beside their names; every signal whose default
// action ends a program removes both and ends the run as it would have, the old files kept.
TEST(PreviewOutput, ASignalRemovesBothTemporaryFiles)
{
    Scene scene;
    const std::string fifo = scene.temp.file("held.tar").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // SIGPIPE as well: a preview or OUTPUT that is a pipe whose reader has gone ends the run
    // by it. The real-time signals end a program as SIGTERM does.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                    SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX})
    {
        SCOPED_TRACE(strsignal(signal_number));
        const pid_t pid = start_held_run(scene, fifo, {}, true);
        ASSERT_GT(pid, 0);
        kill(pid, signal_number);
        const int status = fixture::wait_child(pid);
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal_number);
        EXPECT_EQ(fixture::names_in(scene.out), (std::vector<std::string>{"1107.dem", "1107.png"}));
        EXPECT_BYTES_EQ(fixture::file_bytes(scene.dem), scene.old_dem);
        EXPECT_BYTES_EQ(fixture::file_bytes(scene.png), scene.old_png);
    }
}

// Memory for the picture is checked as memory for the grid is: under a limit that leaves the
// conversion room but not the picture, the run fails with one line and the old DEM and
// picture are kept; nothing ends the program. The limits swept run from one that fails the
// grid to one where both fit.
TEST(PreviewOutput, MemoryForThePictureIsChecked)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits allow";
#else
    Scene scene;
    fixture::TransferPlan plan = fixture::sample_1107();
    plan.ldef_rows = "1024";
    plan.ldef_cols = "1024";
    const fs::path big = scene.temp.file("big");
    fs::create_directories(big);
    ASSERT_TRUE(fixture::write_transfer(big, "1107", fixture::build_transfer(plan),
                                        fixture::FileNames::kUpperCase));
    const std::vector<std::string> args = {"-q", "--preview", scene.png.string(),
                                           (big / "1107").string(), scene.dem.string()};
    bool picture_refused = false;
    bool converted = false;
    for (rlim_t mib = 8; mib < 512 && !converted; ++mib)
    {
        fixture::ChildSetup setup;
        setup.address_space = mib << 20;
        fixture::ChildResult r = run_kelvane(args, setup);
        SCOPED_TRACE(std::to_string(mib) + " MiB: " + r.err);
        ASSERT_TRUE(r.status == 0 || r.status == 1);
        converted = r.status == 0;
        // The CEL0 module holds 25 rows of 339 where the LDEF gives 1024 of 1024: two notices
        // of their own, left out here.
        std::string failures;
        for (std::size_t from = 0; from < r.err.size();)
        {
            const std::size_t end = r.err.find('\n', from);
            const std::string line = r.err.substr(from, end - from);
            if (line.find(": CEL0 module holds 25 complete rows") == std::string::npos &&
                line.find(": warning: 25 CEL0 records") == std::string::npos)
            {
                failures += line + "\n";
            }
            from = end == std::string::npos ? r.err.size() : end + 1;
        }
        r.err = failures;
        if (!converted)
        {
            ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
            picture_refused =
                picture_refused ||
                r.err.find(": not enough memory for the preview picture") != std::string::npos;
            ASSERT_BYTES_EQ(fixture::file_bytes(scene.dem), scene.old_dem);
            ASSERT_BYTES_EQ(fixture::file_bytes(scene.png), scene.old_png);
        }
    }
    EXPECT_TRUE(converted);
    EXPECT_TRUE(picture_refused) << "no limit left the grid room but not the picture";
#endif
}

#endif

// From just before the renames of the last transfer until the program ends a signal waits:
// a run that has put its DEM (and picture) in place ends with status 0 whatever comes then,
// and one that is stopped before keeps the old files (above). The run is held after its
// renames where it writes its summary line to standard error, a pipe that is full.
TEST(SignalOutput, ASignalAfterTheRenamesWaitsForTheEnd)
{
    Scene scene;
    const struct
    {
        int signal_number;
        bool with_preview;
    } cases[] = {
        {SIGINT, false},
        {SIGTERM, false},
        {SIGPIPE, false},
        {SIGUSR1, false},
        {SIGRTMIN, false},
#if KELVANE_HAVE_LIBPNG
        {SIGINT, true},
        {SIGHUP, true},
#endif
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(strsignal(c.signal_number)) +
                     (c.with_preview ? ", with a preview" : ""));
        ASSERT_TRUE(fixture::write_bytes(scene.dem, scene.old_dem));
        FullPipe err;
        fixture::ChildSetup setup;
        setup.err_descriptor = err.ends[1];
        std::vector<std::string> args = {kBinary, (scene.input / "1107").string(),
                                         scene.dem.string()};
        if (c.with_preview)
        {
            args.insert(args.begin() + 1, {"--preview", scene.png.string()});
        }
        const pid_t pid = fixture::spawn_child(args, setup);
        ASSERT_GT(pid, 0);
        err.close_write_end();
        EXPECT_TRUE(wait_for_new_bytes(scene.dem, scene.old_dem));
        EXPECT_TRUE(wait_for_names(scene.out, 2));
        usleep(20000);
        kill(pid, c.signal_number);
        usleep(20000);
        const std::string text = err.drain();
        const int status = fixture::wait_child(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status");
        EXPECT_NE(text.find(" -> " + scene.dem.string() + ": 25 x 339 posts"), std::string::npos)
            << fixture::tail_of(text);
    }
}

// The names of descriptors the program holds are written on the descriptor, as "-" is: the
// shell's file around the run keeps what came before and after, and an appended file what
// it held.
TEST(DescriptorOutput, DevStdoutIsWrittenInPlaceNotReplaced)
{
    Scene scene;
    const std::string prefix = (scene.input / "1107").string();
    const fixture::ChildResult reference = run_kelvane({"-q", prefix, "-"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const fs::path log = scene.temp.file("log.txt");
    // Other spellings of those names, and a link to one, lead to the same descriptor.
    const fs::path link = scene.temp.file("stdout-link.dem");
    fs::create_symlink("/dev/stdout", link);
    for (const std::string& name :
         {std::string("/dev/stdout"), std::string("/dev/fd/1"), std::string("/proc/self/fd/1"),
          std::string("/dev//stdout"), std::string("//dev/./stdout"),
          std::string("/dev/../dev/fd/1"), std::string("/proc/thread-self/fd/1"), link.string()})
    {
        SCOPED_TRACE(name);
        const std::string command = "( echo header; '" + std::string(kBinary) + "' -q '" + prefix +
                                    "' " + name + "; echo trailer ) > '" + log.string() + "'";
        ASSERT_EQ(fixture::run_child({"sh", "-c", command}).status, 0);
        EXPECT_BYTES_EQ(fixture::file_bytes(log),
                        fixture::text_bytes("header\n" + reference.out + "trailer\n"));
    }
    const fixture::ChildResult appended =
        fixture::run_child({"sh", "-c",
                            "'" + std::string(kBinary) + "' -q '" + prefix + "' /dev/stdout >> '" +
                                scene.dem.string() + "'"});
    ASSERT_EQ(appended.status, 0) << appended.err;
    fixture::Bytes expected = scene.old_dem;
    const fixture::Bytes dem = fixture::text_bytes(reference.out);
    expected.insert(expected.end(), dem.begin(), dem.end());
    EXPECT_BYTES_EQ(fixture::file_bytes(scene.dem), expected);
}

// OUTPUT - with standard output appended to a file the run reads (a module, the archive) is
// refused as a name of that file is: the file keeps its bytes.
TEST(DescriptorOutput, StandardOutputIntoAnInputIsRefused)
{
    Scene scene;
    const std::string prefix = (scene.input / "1107").string();
    const std::string cel0 = (scene.input / "1107CEL0.DDF").string();
    const std::string xref = (scene.input / "1107XREF.DDF").string();
    const std::string archive = scene.archive.string();
    struct Case
    {
        std::string input;
        std::string appended_to;
        std::string err;
    };
    const Case cases[] = {
        {prefix, xref,
         "kelvane2: standard output: is the module " + xref + " of the transfer; not written over"},
        {cel0, cel0, "kelvane2: standard output: is the input " + cel0 + "; not written over"},
        {archive, archive,
         "kelvane2: standard output: is the input " + archive + "; not written over"},
    };
    const auto before = files_under(scene.temp.path());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.err);
        const fixture::ChildResult r = fixture::run_child(
            {"sh", "-c",
             "'" + std::string(kBinary) + "' -q '" + c.input + "' - >> '" + c.appended_to + "'"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err + "\n");
        EXPECT_EQ(changes(before, files_under(scene.temp.path())), "");
    }
}

// Standard output closed when the program starts: "-" and /dev/stdout have nowhere to go,
// and the run says so instead of writing into the /dev/null that stands in for it.
TEST(DescriptorOutput, AClosedStandardOutputFailsWithOneLine)
{
    Scene scene;
    fixture::ChildSetup setup;
    setup.closed = {STDOUT_FILENO};
    for (const std::string output : {"-", "/dev/stdout"})
    {
        SCOPED_TRACE(output);
        const fixture::ChildResult r =
            run_kelvane({"-q", (scene.input / "1107").string(), output}, setup);
        EXPECT_EQ(r.status, 1);
        const std::string name = output == "-" ? "standard output" : output;
        EXPECT_EQ(r.err, "kelvane2: " + name + ": cannot create: Bad file descriptor\n");
    }
}

// A signal the caller set to be ignored, as nohup sets SIGHUP, stays ignored while the
// command line converts: here with the first DEM of -d written and the second INPUT a FIFO
// that holds the run.
TEST(IgnoredSignals, SighupStaysIgnoredDuringABatch)
{
    Scene scene;
    const std::string fifo = scene.temp.file("held.tar").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path batch = scene.temp.file("batch");
    fs::create_directories(batch);
    fixture::ChildSetup setup;
    setup.ignored_signals = {SIGHUP};
    const pid_t pid = fixture::spawn_child(
        {kBinary, "-q", "-d", batch.string(), (scene.input / "1107").string(), fifo}, setup);
    ASSERT_GT(pid, 0);
    bool first_written = false;
    for (int i = 0; i < 500 && !first_written; ++i)
    {
        first_written = fixture::names_in(batch) == std::vector<std::string>{"1107.dem"};
        if (!first_written)
        {
            usleep(10000);
        }
    }
    EXPECT_TRUE(first_written);
    kill(pid, SIGHUP);
    usleep(50000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "SIGHUP ended the run";
    // An empty FIFO lets the run go on and fail that INPUT.
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    status = fixture::wait_child(pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
}

// Signals the caller set to be ignored stay ignored while the handlers that remove the
// temporary files are in place, real-time ones included; one that is not ignored still
// removes them and ends the run.
TEST(IgnoredSignals, IgnoredSignalsStayIgnoredWhileOutputsAreWritten)
{
    Scene scene;
    const std::string fifo = scene.temp.file("held.tar").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fixture::ChildSetup setup;
    setup.ignored_signals = {SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN};
    const pid_t pid = start_held_run(scene, fifo, setup, false);
    ASSERT_GT(pid, 0);
    for (const int signal_number : setup.ignored_signals)
    {
        kill(pid, signal_number);
    }
    usleep(50000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "an ignored signal ended the run";
    EXPECT_EQ(fixture::names_in(scene.out).size(), 3U);
    kill(pid, SIGTERM);
    status = fixture::wait_child(pid);
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, SIGTERM);
    EXPECT_EQ(fixture::names_in(scene.out), (std::vector<std::string>{"1107.dem", "1107.png"}));
}

// With -d a signal waits only while a transfer's outputs take their names: one that comes
// after them, before the next transfer, still ends the batch by that signal, with the DEMs
// written so far in place and no later one begun. The run is held after the first transfer's
// renames where it writes its summary line to standard error, a pipe that is full.
TEST(SignalOutput, ASignalBetweenTransfersEndsTheBatch)
{
    Scene scene;
    const fs::path second = scene.temp.file("u");
    fs::create_directories(second);
    ASSERT_TRUE(fixture::write_transfer(second, "1183",
                                        fixture::build_transfer(fixture::other_transfer("1183")),
                                        fixture::FileNames::kUpperCase));
    const fs::path batch = scene.temp.file("batch");
    fs::create_directories(batch);
    FullPipe err;
    fixture::ChildSetup setup;
    setup.err_descriptor = err.ends[1];
    const pid_t pid =
        fixture::spawn_child({kBinary, "-d", batch.string(), (scene.input / "1107").string(),
                              (second / "1183").string()},
                             setup);
    ASSERT_GT(pid, 0);
    err.close_write_end();
    bool first_written = false;
    for (int i = 0; i < 500 && !first_written; ++i)
    {
        first_written = fixture::names_in(batch) == std::vector<std::string>{"1107.dem"};
        if (!first_written)
        {
            usleep(10000);
        }
    }
    EXPECT_TRUE(first_written);
    usleep(20000);
    kill(pid, SIGINT);
    usleep(20000);
    const std::string text = err.drain();
    const int status = fixture::wait_child(pid);
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, SIGINT) << fixture::tail_of(text);
    EXPECT_EQ(fixture::names_in(batch), std::vector<std::string>{"1107.dem"});
}

// The dialogue waits for a key with its terminal in raw mode. A SIGHUP the caller ignores
// stays ignored then too, and a signal that ends the program puts the terminal's settings
// back first. The terminal is a pseudo-terminal that the program has as its controlling one.
TEST(IgnoredSignals, SighupStaysIgnoredDuringTheDialoguesKeyWait)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave_name = ptsname(master);
    const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        setsid();
        const int tty = open(slave_name.c_str(), O_RDWR);
        if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0)
        {
            _exit(126);
        }
        signal(SIGHUP, SIG_IGN);
        execl(kBinary, kBinary, static_cast<char*>(nullptr));
        _exit(127);
    }
    // Until the banner's key prompt is out and the terminal has left canonical mode.
    std::string shown;
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i)
    {
        char block[4096];
        pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 10) > 0)
        {
            const ssize_t n = read(master, block, sizeof block);
            shown.append(block, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        termios now{};
        waiting = shown.find("Press any key to continue") != std::string::npos &&
                  tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
    }
    EXPECT_TRUE(waiting) << shown;
    kill(pid, SIGHUP);
    usleep(50000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "SIGHUP ended the dialogue";
    kill(pid, SIGTERM);
    status = fixture::wait_child(pid);
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, SIGTERM);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0U) << "the terminal was left in raw mode";
    EXPECT_NE(after.c_lflag & ECHO, 0U) << "the terminal was left without echo";
    close(slave);
    close(master);
}

} // namespace
