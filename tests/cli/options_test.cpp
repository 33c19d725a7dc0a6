// The option parser in-process: what each command line asks for. Its messages and exit
// statuses are checked on the program itself (cli_test.cpp).
#include "cli/options.h"
#include "platform/png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// What parse_options made of a command line, as one line: the result, then for a run what
// differs from the defaults and the operands in brackets ("run quiet z=10 [a][b]").
std::string parsed_text(const std::vector<std::string>& args)
{
    std::vector<std::string> strings = args;
    strings.insert(strings.begin(), "kelvane2");
    std::vector<char*> argv;
    for (std::string& s : strings)
    {
        argv.push_back(&s[0]);
    }
    argv.push_back(nullptr);
    cli::Options options;
    switch (cli::parse_options(static_cast<int>(strings.size()), argv.data(), options))
    {
    case cli::Parsed::kHelp:
        return "help";
    case cli::Parsed::kVersion:
        return "version";
    case cli::Parsed::kUsageError:
        return "usage";
    case cli::Parsed::kRun:
        break;
    }
    std::string text = "run";
    text += options.level == cli::Level::kQuiet     ? " quiet"
            : options.level == cli::Level::kVerbose ? " verbose"
                                                    : "";
    text += options.z_steps != 0 ? " z=" + std::to_string(options.z_steps) : "";
    if (options.record_ends_given)
    {
        text += options.record_ends == dem::RecordEnds::kNone ? " ends=none"
                : options.record_ends == dem::RecordEnds::kLf ? " ends=lf"
                                                              : " ends=crlf";
    }
    text += options.preview.empty() ? "" : " preview=" + options.preview;
    text += options.batch ? " d=" + options.out_dir : "";
    text += " ";
    for (const std::string& operand : options.operands)
    {
        text += "[" + operand + "]";
    }
    return text;
}

struct Case
{
    std::vector<std::string> args;
    const char* parsed;
};

const Case kCases[] = {
    // Operands and options in any order; "-" and "" are operands, "--" ends the options.
    {{"a", "b"}, "run [a][b]"},
    {{"a", "-q", "b"}, "run quiet [a][b]"},
    {{"a", "b", "-v"}, "run verbose [a][b]"},
    {{"-", "-"}, "run [-][-]"},
    {{"", "b"}, "run [][b]"},
    {{"-q", "--", "-v", "--"}, "run quiet [-v][--]"},
    {{"--", "-", "--help"}, "run [-][--help]"},
    // Short options run together; of -q and -v the last one counts.
    {{"-qv", "a", "b"}, "run verbose [a][b]"},
    {{"-vq", "a", "b"}, "run quiet [a][b]"},
    {{"-q", "-v", "-q", "a", "b"}, "run quiet [a][b]"},
    // A value: the rest of the cluster, else the next argument whatever it looks like.
    {{"-z0.1", "a", "b"}, "run z=10 [a][b]"},
    {{"-z", "0.01", "a", "b"}, "run z=100 [a][b]"},
    {{"-qz", "1", "a", "b"}, "run quiet z=1 [a][b]"},
    {{"-vz0.1", "a", "b"}, "run verbose z=10 [a][b]"},
    {{"-zq", "a", "b"}, "usage"},
    {{"-z", "-q", "a", "b"}, "usage"},
    {{"--z-resolution", "0.1", "a", "b"}, "run z=10 [a][b]"},
    {{"--z-resolution=0.01", "a", "b"}, "run z=100 [a][b]"},
    {{"--z-resolution=", "a", "b"}, "usage"},
    {{"-z", "0.1", "--z-resolution=0.1", "a", "b"}, "usage"},
    {{"--record-ends", "lf", "a", "b"}, "run ends=lf [a][b]"},
    {{"--record-ends=crlf", "a", "b"}, "run ends=crlf [a][b]"},
    {{"a", "--record-ends", "none", "b"}, "run ends=none [a][b]"},
    {{"--record-ends", "-q", "a", "b"}, "usage"},
    {{"-dout", "a"}, "run d=out [a]"},
    {{"-d", "out", "a", "b"}, "run d=out [a][b]"},
    {{"-qd", "out", "a"}, "run quiet d=out [a]"},
    {{"-qdv", "a"}, "run quiet d=v [a]"},
    {{"a", "-d", "out", "b"}, "run d=out [a][b]"},
    {{"-d", "--help", "a"}, "run d=--help [a]"},
    {{"-d", "", "a"}, "run d= [a]"},
    {{"-d", "out", "-d", "out", "a"}, "usage"},
    {{"-d", "out"}, "usage"},
    // Help and version stop at once, before any later argument is looked at.
    {{"-h"}, "help"},
    {{"--help"}, "help"},
    {{"-qh", "a"}, "help"},
    {{"-hx"}, "help"},
    {{"--help", "-x"}, "help"},
    {{"a", "b", "c", "--help"}, "help"},
    {{"--version", "--help"}, "version"},
    {{"--help", "--version"}, "help"},
    {{"-x", "--help"}, "usage"},
    {{"-xh"}, "usage"},
    {{"-z", "--help", "a", "b"}, "usage"},
    // Long options are matched whole: no abbreviation, no case folding, no value where
    // the option takes none.
    {{"--he"}, "usage"},
    {{"--vers"}, "usage"},
    {{"--z-res", "0.1", "a", "b"}, "usage"},
    {{"--z-resolutions=0.1", "a", "b"}, "usage"},
    {{"--record=lf", "a", "b"}, "usage"},
    {{"--prev", "p.png", "a", "b"}, "usage"},
    {{"--HELP"}, "usage"},
    {{"--help=yes"}, "usage"},
    {{"--version="}, "usage"},
    {{"--=x"}, "usage"},
    {{"---"}, "usage"},
    // --preview takes a file, never an empty one nor standard output, and one INPUT.
    {{"--preview", "", "a", "b"}, "usage"},
    {{"--preview=", "a", "b"}, "usage"},
    {{"--preview"}, "usage"},
    {{"--preview", "-", "a", "b"}, "usage"},
    {{"--preview", "p.png", "-d", "out", "a"}, "usage"},
    {{"--preview", "p.png", "--preview", "p.png", "a", "b"}, "usage"},
    // Operand counts.
    {{"-q"}, "usage"},
    {{"a"}, "usage"},
    {{"a", "b", "c"}, "usage"},
};

// With libpng, a run that writes a preview; without it the same line is a usage error.
const Case kPreviewCases[] = {
    {{"--preview", "p.png", "a", "b"}, "run preview=p.png [a][b]"},
    {{"--preview=p.png", "a", "b"}, "run preview=p.png [a][b]"},
    {{"a", "--preview", "-q", "b"}, "run preview=-q [a][b]"},
    {{"-q", "--preview=x=y.png", "a", "b"}, "run quiet preview=x=y.png [a][b]"},
};

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
    {
        text += "'" + arg + "' ";
    }
    return text;
}

void expect_every_case()
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(joined(c.args));
        EXPECT_EQ(parsed_text(c.args), c.parsed);
    }
    for (const Case& c : kPreviewCases)
    {
        SCOPED_TRACE(joined(c.args));
        EXPECT_EQ(parsed_text(c.args), platform::png_supported() ? c.parsed : "usage");
    }
}

TEST(Options, EachCommandLineAsksForWhatItSays)
{
    expect_every_case();
}

// A parser that follows POSIXLY_CORRECT would stop at the first operand ("a -q b").
TEST(Options, TheEnvironmentChangesNothing)
{
    ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
    expect_every_case();
    unsetenv("POSIXLY_CORRECT");
}

} // namespace
