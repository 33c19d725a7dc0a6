// Writes the sample transfer shipped with the project: 1107 (ALANSON, MI) cut to 25 rows; with
// --full, whole quadrangles instead.
#include "tests/support/usgs_transfer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{

bool write_plan(const std::filesystem::path& directory, const fixture::TransferPlan& plan)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    return !error && fixture::write_transfer(directory, plan.prefix, fixture::build_transfer(plan),
                                             fixture::FileNames::kLowerCase);
}

} // namespace

// Usage: make_sample DIRECTORY. Writes 1107cel0.ddf ... 1107xref.ddf there (lower case, the
// names the converter's dialogue opens), the same bytes on every run.
// make_sample --full DIRECTORY writes the whole quads instead, each in a folder of its own:
// DIRECTORY/1107 (30 m BI16, 472 x 339) and DIRECTORY/3814 (10 m BFP32, 1391 x 1087), both
// with a leader in every CEL0 record.
int main(int argc, char** argv)
{
    const bool full = argc == 3 && std::strcmp(argv[1], "--full") == 0;
    if (argc != 2 && !full)
    {
        std::fputs("usage: make_sample [--full] DIRECTORY\n", stderr);
        return 2;
    }
    const std::filesystem::path directory(argv[argc - 1]);
    fixture::TransferPlan whole_1107;
    {
        fixture::GridOptions options;
        fixture::set_grid(whole_1107, fixture::synthetic_grid(options));
    }
    const bool written = full ? write_plan(directory / "1107", whole_1107) &&
                                    write_plan(directory / "3814", fixture::transfer_3814())
                              : write_plan(directory, fixture::sample_1107());
    if (!written)
    {
        std::fprintf(stderr, "make_sample: cannot write the transfer into %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
