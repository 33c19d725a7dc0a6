// Writes the golden transfers for the dialogue scripts: write_transfers <directory>.
// Each case's six modules go to <directory>/t/<prefix><module>.ddf; one line per case,
// "<name> <prefix>", goes to standard output, then "<name> <prefix> <z resolution> <record
// ends>" for each golden that the command line writes: at a finer z resolution with CR LF, and
// in whole units in each form of --record-ends.
#include "tests/golden/golden_cases.h"
#include "tests/support/usgs_transfer.h"

#include <filesystem>
#include <iostream>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: write_transfers <directory>\n";
        return 2;
    }
    const std::filesystem::path directory =
        std::filesystem::path(argv[1]) / golden::kTransferDirectory;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
    {
        std::cerr << "cannot create " << directory << ": " << error.message() << "\n";
        return 1;
    }
    for (const golden::GoldenCase& c : golden::golden_cases())
    {
        if (!fixture::write_transfer(directory, c.prefix, fixture::build_transfer(c.plan),
                                     fixture::FileNames::kLowerCase))
        {
            std::cerr << "cannot write the transfer of " << c.name << "\n";
            return 1;
        }
        std::cout << c.name << ' ' << c.prefix << '\n';
    }
    // The goldens of a finer z resolution convert those transfers once more.
    for (const golden::ZResolutionGolden& z : golden::kZResolutionGoldens)
    {
        std::cout << z.name << ' ' << golden::case_named(z.base).prefix << ' ' << z.resolution
                  << " crlf\n";
    }
    for (const golden::RecordEndsGolden& e : golden::kRecordEndsGoldens)
    {
        std::cout << e.name << ' ' << golden::case_named(e.base).prefix << " 1 " << e.record_ends
                  << '\n';
    }
    return 0;
}
