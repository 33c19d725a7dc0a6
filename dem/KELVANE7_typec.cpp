// Type C record: ten I6 zeros, no accuracy statistics, no line end.
// Defines: WriteTypeCRecord
#include "control/KELVANE7.h"
#include "dem/fields.h"

void kelvane4::WriteTypeCRecord()
{
    const dem::Field zero = dem::i6(0);
    for (int i = 0; i < 10; ++i)
    {
        outfile1.write(zero.bytes.data(), zero.size);
    }
}
