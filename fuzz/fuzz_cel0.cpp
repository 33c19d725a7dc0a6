// Fuzz target: CEL0 module through strip_cel0_ddr and get_data, row after row as a run reads
// them, with the data type and grid size taken from the input's first three bytes.
#include "fuzz/harness.h"
#include "fuzz/module_split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < fuzzing::kCel0HeaderSize)
    {
        return 0;
    }
    fixture::ReaderSession session;
    session.files.put("CEL0",
                      std::vector<std::uint8_t>(data + fuzzing::kCel0HeaderSize, data + size));
    kelvane4& k = session.k;
    k.cel0_fileBuffer = "CEL0";
    k.datatype = fuzzing::cel0_datatype(data[0]);
    k.nrows = static_cast<std::int8_t>(data[1]);
    k.ncols = static_cast<std::int8_t>(data[2]);
    if (!k.setup_array(k.nrows, k.ncols))
    {
        return 0;
    }
    k.strip_cel0_ddr();
    k.row_index = 0;
    for (int i = 0; i < k.nrows && !k.infile1.at_end(); ++i)
    {
        k.get_data(k.row_index);
        k.row_index = static_cast<std::int16_t>(k.row_index + 1);
    }
    k.infile1.close();
    return 0;
}
