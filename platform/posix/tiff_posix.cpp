// libtiff through the system's dynamic loader: loaded when the first TIFF is written, so that a
// run without one neither starts slower nor maps it (and the codecs it depends on).
#if KELVANE_HAVE_LIBTIFF
#include <string>

#include "platform/library.h"
#include "platform/tiff_library.h"

namespace platform
{
namespace
{

// The table, or why there is none.
struct Loaded
{
    // Null exactly when failure holds a reason: tiff_functions sets one of the two on each path.
    const TiffFunctions* functions = nullptr;
    std::string failure;
};

// Fills f in the order written and stops at the first name not found, so after a false return f
// may be partly filled and must not be handed out.
bool look_up_all(void* handle, TiffFunctions& f)
{
    return look_up(handle, "TIFFClientOpenExt", f.client_open_ext) &&
           look_up(handle, "TIFFOpenOptionsAlloc", f.options_alloc) &&
           look_up(handle, "TIFFOpenOptionsFree", f.options_free) &&
           look_up(handle, "TIFFOpenOptionsSetErrorHandlerExtR", f.options_set_error_handler) &&
           look_up(handle, "TIFFOpenOptionsSetWarningHandlerExtR", f.options_set_warning_handler) &&
           look_up(handle, "TIFFSetErrorHandler", f.set_error_handler) &&
           look_up(handle, "TIFFSetWarningHandler", f.set_warning_handler) &&
           look_up(handle, "TIFFSetTagExtender", f.set_tag_extender) &&
           look_up(handle, "TIFFMergeFieldInfo", f.merge_field_info) &&
           look_up(handle, "TIFFSetField", f.set_field) &&
           look_up(handle, "TIFFDeferStrileArrayWriting", f.defer_strile_array_writing) &&
           look_up(handle, "TIFFForceStrileArrayWriting", f.force_strile_array_writing) &&
           look_up(handle, "TIFFWriteCheck", f.write_check) &&
           look_up(handle, "TIFFWriteDirectory", f.write_directory) &&
           look_up(handle, "TIFFSetDirectory", f.set_directory) &&
           look_up(handle, "TIFFWriteBufferSetup", f.write_buffer_setup) &&
           look_up(handle, "TIFFWriteScanline", f.write_scanline) &&
           look_up(handle, "TIFFFlushData", f.flush_data) &&
           look_up(handle, "TIFFWriteEncodedTile", f.write_encoded_tile) &&
           look_up(handle, "TIFFWriteRawTile", f.write_raw_tile) &&
           look_up(handle, "TIFFGetStrileOffset", f.strile_offset) &&
           look_up(handle, "TIFFGetStrileByteCount", f.strile_byte_count) &&
           look_up(handle, "TIFFClose", f.close) && look_up(handle, "TIFFCleanup", f.cleanup);
}

} // namespace

const TiffFunctions* tiff_functions(std::string& failure)
{
    // Initialised by the first call; threads that call meanwhile wait for it. A failure is kept as
    // well, so later calls give the same answer without trying to load again.
    static const Loaded loaded = []
    {
        Loaded result;
        void* handle = open_library(KELVANE_LIBTIFF_NAME);
        if (handle == nullptr)
        {
            const std::string why = loader_error();
            // With no text from the loader the message ends at the library's name, without a
            // dangling colon.
            result.failure = std::string("cannot load ") + KELVANE_LIBTIFF_NAME +
                             (why.empty() ? why : ": " + why);
            return result;
        }
        // Static, because the pointer to it outlives this lambda: callers keep using the table
        // after the call returns.
        static TiffFunctions functions;
        if (look_up_all(handle, functions))
        {
            // Set only once every lookup has succeeded, so a caller with a non-null table need not
            // check its entries one by one.
            result.functions = &functions;
        }
        else
        {
            result.failure = std::string(KELVANE_LIBTIFF_NAME) + " lacks a function kelvane2 uses";
        }
        return result;
    }();
    // Assigned on success too, which empties whatever text the caller's string held before.
    failure = loaded.failure;
    return loaded.functions;
}

} // namespace platform

#endif
