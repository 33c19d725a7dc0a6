// Writes the sample transfer shipped with the project: 1107 (ALANSON, MI) cut to 25 rows.
#include "tests/support/usgs_transfer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// Usage: make_sample DIRECTORY. Writes 1107cel0.ddf ... 1107xref.ddf there (lower case, the
// names the converter's dialogue opens), the same bytes on every run.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: make_sample DIRECTORY\n", stderr);
        return 2;
    }
    const std::filesystem::path directory(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const fixture::TransferPlan plan = fixture::sample_1107();
    if (error || !fixture::write_transfer(directory, plan.prefix, fixture::build_transfer(plan),
                                          fixture::FileNames::kLowerCase))
    {
        std::fprintf(stderr, "make_sample: cannot write the transfer into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
