// Type C record: ten I6 zeros, no accuracy statistics, no line end.
// Defines: WriteTypeCRecord
#include "core/KELVANE7.h"
#include "dem/fields.h"
#include "dem/overflow.h"

void kelvane4::WriteTypeCRecord()
{
    const dem::Field zero = dem::i6(0);
    for (int i = 0; i < 10; ++i)
    {
        dem::put_field(*this, zero);
    }
}
