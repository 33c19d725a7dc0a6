// The failure of a DEM field whose value is too long for it: the field holds asterisks, the
// record keeps its layout, and the run goes on to fail with status 1.
#pragma once

#include "core/KELVANE7.h"
#include "dem/fields.h"

namespace dem
{

inline void report_overflow(kelvane4& k)
{
    k.report_failure(control::RunResult::Failure::kField, k.output_path,
                     "a value too long for its field is written as asterisks");
}

// Writes `field` to out, reporting it when its value did not fit.
inline void put_field(kelvane4& k, platform::OutFile& out, const Field& field)
{
    if (!field.fits)
    {
        report_overflow(k);
    }
    out.write(field.bytes.data(), field.size);
}

// Writes `field` to the DEM, outfile1.
inline void put_field(kelvane4& k, const Field& field)
{
    put_field(k, k.outfile1, field);
}

} // namespace dem
