// What the CEL0 records held beyond the rows and values the grid expects: the surplus rows
// after those LDEF declares, and the warning lines for surplus rows and for records whose
// value count was not the grid's.
// Defines: count_surplus_rows report_value_counts
#include "core/KELVANE7.h"
#include "platform/console.h"

void kelvane4::count_surplus_rows()
{
    if (datatype != 'I' && datatype != 'F')
    {
        return;
    }
    const std::int16_t records = miscounted_records;
    const std::int16_t fewest = miscounted_fewest;
    const std::int16_t most = miscounted_most;
    const std::int16_t short_ones = short_records;
    const std::int32_t missing = missing_values;
    const std::int16_t damaged = damaged_records;
    // Every record read takes at least 7 bytes, so the count ends with the file.
    while (!infile1.at_end())
    {
        get_data(nrows);
        if (infile1.eof())
        {
            break;
        }
        ++surplus_rows;
    }
    miscounted_records = records;
    miscounted_fewest = fewest;
    miscounted_most = most;
    short_records = short_ones;
    missing_values = missing;
    damaged_records = damaged;
}

// "warning: 3 CEL0 records held 134 values, but the grid has 1087 columns"; with counts
// that differ from record to record, "held 12 to 134 values". "warning: 2 CEL0 records lacked
// 5 values of their rows; those cells are void". "warning: 1 CEL0 record had a damaged leader,
// directory, record number or terminator; its cells are void". "warning: CEL0 holds 447 rows
// more than the 25 LDEF declares; they are left out".
void kelvane4::report_value_counts()
{
    if (short_records > 0)
    {
        platform::begin_notice();
        platform::print("warning: ");
        platform::print_int(short_records);
        platform::print(short_records == 1 ? " CEL0 record lacked " : " CEL0 records lacked ");
        platform::print_int(missing_values);
        platform::print(missing_values == 1 ? " value of " : " values of ");
        platform::print(short_records == 1 ? "its row" : "their rows");
        platform::print(missing_values == 1 ? "; that cell is void" : "; those cells are void");
        platform::end_line();
    }
    if (damaged_records > 0)
    {
        platform::begin_notice();
        platform::print("warning: ");
        platform::print_int(damaged_records);
        platform::print(damaged_records == 1
                            ? " CEL0 record had a damaged leader, directory, record number or "
                              "terminator; its cells are void"
                            : " CEL0 records had a damaged leader, directory, record number or "
                              "terminator; their cells are void");
        platform::end_line();
    }
    if (surplus_rows > 0)
    {
        platform::begin_notice();
        platform::print("warning: CEL0 holds ");
        platform::print_int(surplus_rows);
        platform::print(surplus_rows == 1 ? " row more than the " : " rows more than the ");
        platform::print_int(nrows);
        platform::print(surplus_rows == 1 ? " LDEF declares; it is left out"
                                          : " LDEF declares; they are left out");
        platform::end_line();
    }
    if (miscounted_records == 0)
    {
        return;
    }
    // A notice: the quiet command line shows it too.
    platform::begin_notice();
    platform::print("warning: ");
    platform::print_int(miscounted_records);
    platform::print(miscounted_records == 1 ? " CEL0 record held " : " CEL0 records held ");
    platform::print_int(miscounted_fewest);
    if (miscounted_most != miscounted_fewest)
    {
        platform::print(" to ");
        platform::print_int(miscounted_most);
    }
    platform::print(miscounted_most == 1 && miscounted_fewest == 1 ? " value" : " values");
    platform::print(", but the grid has ");
    platform::print_int(ncols);
    platform::print(ncols == 1 ? " column" : " columns");
    platform::end_line();
}
