// The dialogue's console texts typed out, for the tests that compare whole transcripts.
#pragma once

#include <cstddef>
#include <string>

namespace transcript
{

// What the console shows, typed out from the dialogue's texts: tab and eight-blank lead-ins,
// blank lines, and the two-blank lead-in of the key prompt.
inline const std::string kBanner = "\t*************************************************\n"
                                   "\t*                                               *\n"
                                   "\t*           Welcome to KELVANE2 V1.1.           *\n"
                                   "\t*                                               *\n"
                                   "\t*                                               *\n"
                                   "\t*   The program accepts as input 7.5' SDTS DEM  *\n"
                                   "\t*   files (1:24000 scale) and converts them to  *\n"
                                   "        *   USGS native DEM format.                     *\n"
                                   "        *                                               *\n"
                                   "\t*   This program was written 8/30/01 to accept  *\n"
                                   "\t*   both new and old SDTS file format.  The     *\n"
                                   "\t*   program will handle both 30m and 10m        *\n"
                                   "\t*   postings and BI16 and BFP32 elevation       *\n"
                                   "\t*   files.                                      *\n"
                                   "\t*                                               *\n"
                                   "        *   Note:  the x-y (A11) coordinates of the     *\n"
                                   "        *   four map corners will differ from the (A11) *\n"
                                   "        *   values in the original USGS DEM source file *\n"
                                   "        *   because of the way that the elevation grid  *\n"
                                   "        *   is stored in the SDTS file.                 *\n"
                                   "        *                                               *\n"
                                   "        *   This is exactly compensated for by the way  *\n"
                                   "        *   in which the row coordinates are computed   *\n"
                                   "        *   and the elevations output to the target     *\n"
                                   "        *   file so that the resulting USGS DEM output  *\n"
                                   "        *   file is geographically equivalent to the    *\n"
                                   "        *   source and correct in this respect.         *\n"
                                   "\t*                                               *\n"
                                   "\t*************************************************\n"
                                   "\n"
                                   "  Press any key to continue\n";

// The adjacent literals join into one string at compile time, so the blank lines count in a
// whole-transcript comparison: two before the text, two in the middle, one at the end. Directly
// after kBanner, which ends its last line itself, the two leading newlines show as two blank
// lines. The doubled backslash is one character in the string, so the example reads c:\7018. Being
// inline, the constant is one object shared by every source file that includes the header.
inline const std::string kModulePrompt =
    "\n"
    "\n"
    "Input the first four digits of the SDTS module.\n"
    "\n"
    "\n"
    "That is, the 'xxxx' part of 'xxxxldef.ddf', for example\n"
    "Please precede the four digits by the complete directory path\n"
    "for example: c:\\7018\n"
    "\n";

// The sentence about the complete file name is split over two literals but is a single console
// line: there is no newline after "directory", and the blank before the closing quote is what
// keeps "directory path" from running together. The string opens with two blank lines and closes
// with one, as kModulePrompt does, so either prompt leaves the next text at the start of a fresh
// line.
inline const std::string kOutputPrompt =
    "\n"
    "\n"
    "Input the name of the output DEM file\n"
    "\n"
    "Please type in the complete file name including the directory "
    "path\n"
    "for example: a:\\outfile.dem\n"
    "\n";

// One full line with no newline in front. It relies on the text before it having ended its own
// line, which both prompts do; joined to a text without a final newline, it would run on from that
// line.
inline const std::string kInputEnded =
    "Console input ended before an answer was given; no DEM written.\n";

// Here the key prompt starts in the first column, whereas the last line of kBanner has two blanks
// before the same words, so the two can't be swapped in an exact comparison. A search for the key
// prompt's words alone would also match inside the banner; the "Done" line that follows is what
// sets this text apart.
inline const std::string kClosing = "Press any key to continue\n"
                                    "Done\n";

// The run's lines on the sample transfer between the module prompt and the output prompt.
inline const std::string kSampleRunLines = "\n"
                                           "Detected 30m file type.  \n"
                                           "\n"
                                           "computing.....\n";

// The header echo of the sample transfer: zone 16, the 1107 corners in single precision,
// the elevation range of its 25 rows, 25 rows of 339 columns.
inline const std::string kSampleEcho = "\n"
                                       "utm_zone is:  16\n"
                                       "\n"
                                       "swx is:   6.663909375000000e+05\n"
                                       "swy is:   5.026588500000000e+06\n"
                                       "\n"
                                       "nwx is:   6.660238125000000e+05\n"
                                       "nwy is:   5.040475500000000e+06\n"
                                       "\n"
                                       "nex is:   6.757898125000000e+05\n"
                                       "ney is:   5.040741500000000e+06\n"
                                       "\n"
                                       "sex is:   6.761785625000000e+05\n"
                                       "sey is:   5.026854500000000e+06\n"
                                       "\n"
                                       "min_elevation is:  182\n"
                                       "max_elevation is:  273\n"
                                       "\n"
                                       "nrows is:  25\n"
                                       "ncols is:  339\n"
                                       "\n";

// Every profile of the sample fits one block: Type A, 339 Type B blocks, Type C.
inline constexpr std::size_t kSampleDemSize = 1026 + 339 * 1026 + 60;

// Builds the refusal for one file name, which goes in unchanged, with no blank between "open" and
// the name. For the name x.dem the lines are "**Cannot openx.dem**", "Please try again." and an
// empty line.
inline std::string cannot_open(const std::string& name)
{
    // The additions run from left to right, and the first one already yields a std::string, which
    // is why the trailing literal can be appended. An empty name leaves "**Cannot open**".
    return "**Cannot open" + name + "**\nPlease try again.\n\n";
}

// The line that follows an answer longer than 39 characters; kept is the name as cut.
inline std::string answer_cut(const std::string& kept)
{
    // Neither measures nor shortens anything: the caller must pass the name already cut, since a
    // longer one would be printed whole beside the claim of 39 characters. The newline comes
    // straight after the name, with no full stop, so the name's last character is also the line's
    // last. Unlike cannot_open, no blank line follows.
    return "The answer is longer than 39 characters; it is cut to " + kept + "\n";
}

} // namespace transcript
