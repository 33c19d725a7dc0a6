// libtiff on Windows is linked into the program: the table holds the linked functions.
#if KELVANE_HAVE_LIBTIFF
#include <string>

#include "platform/tiff_library.h"

namespace platform
{

// Hands out one table of pointers to the libtiff functions linked into the program, built on the
// first call and shared by later ones. The table lives in static storage, so callers must not free
// it. Nothing is loaded at run time, so the result is never null.
const TiffFunctions* tiff_functions(std::string& failure)
{
    // Initialising a local static is thread-safe, so concurrent first calls still build the table
    // once.
    static const TiffFunctions functions = []
    {
        TiffFunctions f;
        f.client_open_ext = &TIFFClientOpenExt;
        f.options_alloc = &TIFFOpenOptionsAlloc;
        f.options_free = &TIFFOpenOptionsFree;
        f.options_set_error_handler = &TIFFOpenOptionsSetErrorHandlerExtR;
        f.options_set_warning_handler = &TIFFOpenOptionsSetWarningHandlerExtR;
        f.set_error_handler = &TIFFSetErrorHandler;
        f.set_warning_handler = &TIFFSetWarningHandler;
        f.set_tag_extender = &TIFFSetTagExtender;
        f.merge_field_info = &TIFFMergeFieldInfo;
        f.set_field = &TIFFSetField;
        f.defer_strile_array_writing = &TIFFDeferStrileArrayWriting;
        f.force_strile_array_writing = &TIFFForceStrileArrayWriting;
        f.write_check = &TIFFWriteCheck;
        f.write_directory = &TIFFWriteDirectory;
        f.set_directory = &TIFFSetDirectory;
        f.write_buffer_setup = &TIFFWriteBufferSetup;
        f.write_scanline = &TIFFWriteScanline;
        f.flush_data = &TIFFFlushData;
        f.write_encoded_tile = &TIFFWriteEncodedTile;
        f.write_raw_tile = &TIFFWriteRawTile;
        f.strile_offset = &TIFFGetStrileOffset;
        f.strile_byte_count = &TIFFGetStrileByteCount;
        f.close = &TIFFClose;
        f.cleanup = &TIFFCleanup;
        return f;
    }();
    // Cleared on each call, so a message left in the string by something earlier is not taken for
    // this call's.
    failure.clear();
    return &functions;
}

} // namespace platform

#endif
