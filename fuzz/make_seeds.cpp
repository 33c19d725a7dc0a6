// Seed corpora for the fuzz targets, made with the fixture builder: small well-formed
// transfers of every encoding, layout and spacing, and a few malformed ones.
// Usage: kelvane_fuzz_seeds DIR   (writes DIR/conversion, DIR/cel0, DIR/ddsh ... DIR/xref)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/module_split.h"
#include "tests/support/framing_sweep.h"
#include "tests/support/usgs_transfer.h"

namespace
{

namespace fs = std::filesystem;
using fixture::Cel0Layout;
using fixture::Encoding;

struct Seed
{
    std::string name;
    fixture::TransferPlan plan;
    // Module bytes that replace the well-formed ones (malformed seeds).
    fixture::Modules replaced;
};

// Elevations that meet every rule of the converter: void and fill, below sea level, the
// 9000 and 30000 bounds, and ordinary terrain.
const std::vector<std::int16_t> kBi16Values = {182,   -32767, 345,    -32766, 0,   -5,
                                               30000, 30001,  9000,   8999,   200, -999,
                                               -1000, 32767,  -32768, 250,    251, 252};

std::vector<float> bfp32_values()
{
    return {182.25F,
            -0.75F,
            30000.5F,
            1.0e10F,
            -1.0e10F,
            1.0e-40F, // a denormal
            std::numeric_limits<float>::max(),
            std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN(),
            -32767.0F,
            -32766.0F,
            9000.0F,
            345.0F,
            -0.0F,
            0.5F,
            8999.75F};
}

fixture::TransferPlan small_plan(std::int32_t rows, std::int32_t cols, Encoding encoding,
                                 Cel0Layout layout, std::int32_t spacing)
{
    fixture::TransferPlan plan;
    plan.rows = rows;
    plan.cols = cols;
    plan.encoding = encoding;
    plan.layout = layout;
    plan.spacing = spacing;
    const auto cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    const std::vector<float> floats = bfp32_values();
    for (std::size_t i = 0; i < cells; ++i)
    {
        plan.bi16.push_back(kBi16Values[i % kBi16Values.size()]);
        plan.bfp32.push_back(floats[i % floats.size()]);
    }
    return plan;
}

// The first rows of the 1107 quad's synthetic terrain, fill along the skewed edges.
fixture::TransferPlan quad_rows(std::int32_t rows, Encoding encoding, Cel0Layout layout)
{
    fixture::GridOptions options;
    options.keep_rows = rows;
    fixture::TransferPlan plan;
    fixture::set_grid(plan, fixture::synthetic_grid(options));
    plan.encoding = encoding;
    plan.layout = layout;
    return plan;
}

std::vector<Seed> seeds()
{
    std::vector<Seed> list;
    list.push_back({"bi16-D-30m-4x3", small_plan(4, 3, Encoding::kBi16, Cel0Layout::kD, 30), {}});
    list.push_back({"bfp32-R-10m-5x4", small_plan(5, 4, Encoding::kBfp32, Cel0Layout::kR, 10), {}});
    list.push_back({"bi16-R-10m-3x6", small_plan(3, 6, Encoding::kBi16, Cel0Layout::kR, 10), {}});
    list.push_back({"bfp32-D-30m-3x3", small_plan(3, 3, Encoding::kBfp32, Cel0Layout::kD, 30), {}});
    // Profiles of more than 146 values: two Type B blocks.
    list.push_back(
        {"bi16-D-30m-150x2", small_plan(150, 2, Encoding::kBi16, Cel0Layout::kD, 30), {}});
    list.push_back({"quad-bi16-D-2rows", quad_rows(2, Encoding::kBi16, Cel0Layout::kD), {}});
    list.push_back({"quad-bfp32-R-2rows", quad_rows(2, Encoding::kBfp32, Cel0Layout::kR), {}});
    // The framing fixtures, whose damaged copies the conversion target holds to their clean DEM.
    for (const fixture::FramingFixture& f : fixture::framing_fixtures())
    {
        std::string name = "framing-" + f.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        list.push_back({name, f.plan, {}});
    }

    Seed other = {
        "nad83-navd-feet-zone9", small_plan(2, 2, Encoding::kBi16, Cel0Layout::kD, 30), {}};
    other.plan.zone = "9";
    other.plan.hdat = "NAX";
    other.plan.vdat = "NAVD";
    other.plan.unit = "FEET";
    list.push_back(other);

    Seed padded = {"ldef-padded-counts", small_plan(3, 2, Encoding::kBi16, Cel0Layout::kD, 30), {}};
    padded.plan.ldef_rows = "003";
    padded.plan.ldef_cols = "0002";
    list.push_back(padded);

    // Malformed: a CEL0 cut inside its second row, a CEL0 'R' record without its field
    // terminators, an XREF with no datum code, an IREF with a spacing of 5 m.
    Seed cut = {"cel0-cut", small_plan(4, 3, Encoding::kBi16, Cel0Layout::kD, 30), {}};
    {
        fixture::Iso8211Builder cel0 = fixture::cel0_module(cut.plan);
        cel0.truncate(cel0.record_offset(2) + 30);
        cut.replaced["CEL0"] = cel0.bytes();
    }
    list.push_back(cut);

    Seed unterminated = {
        "cel0-R-unterminated", small_plan(3, 2, Encoding::kBfp32, Cel0Layout::kR, 10), {}};
    {
        fixture::Iso8211Builder cel0 = fixture::cel0_module(unterminated.plan);
        cel0.drop_terminator(1, 2);
        cel0.drop_directory_terminator(1);
        unterminated.replaced["CEL0"] = cel0.bytes();
    }
    list.push_back(unterminated);

    Seed no_datum = {"xref-no-datum", small_plan(2, 2, Encoding::kBi16, Cel0Layout::kD, 30), {}};
    no_datum.plan.hdat = "WGS";
    no_datum.plan.xref_comment = "none";
    list.push_back(no_datum);

    Seed spacing = {"iref-5m", small_plan(2, 2, Encoding::kBi16, Cel0Layout::kD, 5), {}};
    list.push_back(spacing);

    // Metadata values a reader refuses, and those next to them it takes: counts beyond 16 bits
    // and counts that are no number, corners that are no finite number, zones outside 1 to 60,
    // spacings that are not 10 or 30, elevation types that only begin like BI16.
    struct Field
    {
        const char* name;
        void (*set)(fixture::TransferPlan&);
    };
    const Field fields[] = {
        {"ldef-rows-70000", [](fixture::TransferPlan& p) { p.ldef_rows = "70000"; }},
        {"ldef-cols-65537", [](fixture::TransferPlan& p) { p.ldef_cols = "65537"; }},
        {"ldef-rows-letters", [](fixture::TransferPlan& p) { p.ldef_rows = "2a"; }},
        {"spdm-nan", [](fixture::TransferPlan& p) { p.corners[1] = "nan"; }},
        {"spdm-1e308", [](fixture::TransferPlan& p) { p.corners[4] = "1e308"; }},
        {"xref-zone-61", [](fixture::TransferPlan& p) { p.zone = "61"; }},
        {"xref-zone-1000000", [](fixture::TransferPlan& p) { p.zone = "1000000"; }},
        {"xref-zone-letters", [](fixture::TransferPlan& p) { p.zone = "ab"; }},
        {"xref-zone-1", [](fixture::TransferPlan& p) { p.zone = "1"; }},
        {"iref-30.5", [](fixture::TransferPlan& p) { p.spacing_text = "30.5"; }},
        {"iref-100000", [](fixture::TransferPlan& p) { p.spacing_text = "100000"; }},
        {"iref-10-six-decimals", [](fixture::TransferPlan& p) { p.spacing_text = "10.000000"; }},
        {"ddsh-bi32", [](fixture::TransferPlan& p) { p.format = "BI32"; }},
        {"ddsh-bi8", [](fixture::TransferPlan& p) { p.format = "BI8"; }},
    };
    for (const Field& field : fields)
    {
        Seed seed = {field.name, small_plan(2, 2, Encoding::kBi16, Cel0Layout::kD, 30), {}};
        field.set(seed.plan);
        list.push_back(seed);
    }
    return list;
}

bool write(const fs::path& path, const fixture::Bytes& bytes)
{
    if (!fixture::write_bytes(path, bytes))
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const char* const targets[] = {"conversion", "cel0", "ddsh", "ldef", "iref", "spdm", "xref"};
    for (const char* target : targets)
    {
        fs::create_directories(root / target);
    }
    bool ok = true;
    int count = 0;
    for (const Seed& seed : seeds())
    {
        fixture::Modules modules = fixture::build_transfer(seed.plan);
        for (const auto& [module, bytes] : seed.replaced)
        {
            modules[module] = bytes;
        }
        std::vector<fixture::Bytes> pieces;
        for (const char* module : fuzzing::kModuleOrder)
        {
            pieces.push_back(modules[module]);
        }
        ok &= write(root / "conversion" / seed.name, fuzzing::join_modules(pieces));

        const char datatype = seed.plan.encoding == Encoding::kBi16 ? 'I' : 'F';
        const auto rows = static_cast<std::int8_t>(std::min(seed.plan.rows, 127));
        const auto cols = static_cast<std::int8_t>(std::min(seed.plan.cols, 127));
        ok &= write(root / "cel0" / seed.name,
                    fuzzing::cel0_input(datatype, rows, cols, modules["CEL0"]));
        const char* const readers[][2] = {{"ddsh", "DDSH"},
                                          {"ldef", "LDEF"},
                                          {"iref", "IREF"},
                                          {"spdm", "SPDM"},
                                          {"xref", "XREF"}};
        for (const auto& reader : readers)
        {
            ok &= write(root / reader[0] / seed.name, modules[reader[1]]);
        }
        ++count;
    }
    std::printf("%d seeds for each of 7 targets in %s\n", count, root.c_str());
    return ok ? 0 : 1;
}
