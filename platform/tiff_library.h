// The libtiff functions the TIFF writer calls, as one table: filled from the shared library on
// POSIX systems (platform/posix/tiff_posix.cpp) and from the linked library on Windows
// (platform/windows/tiff_windows.cpp). Only the TIFF writer's files include this header.
#pragma once

#include <string>

#include <tiffio.h>

namespace platform
{

struct TiffFunctions
{
    decltype(&TIFFClientOpenExt) client_open_ext = nullptr;
    decltype(&TIFFOpenOptionsAlloc) options_alloc = nullptr;
    decltype(&TIFFOpenOptionsFree) options_free = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) options_set_error_handler = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) options_set_warning_handler = nullptr;
    decltype(&TIFFSetErrorHandler) set_error_handler = nullptr;
    decltype(&TIFFSetWarningHandler) set_warning_handler = nullptr;
    decltype(&TIFFSetTagExtender) set_tag_extender = nullptr;
    decltype(&TIFFMergeFieldInfo) merge_field_info = nullptr;
    decltype(&TIFFSetField) set_field = nullptr;
    decltype(&TIFFDeferStrileArrayWriting) defer_strile_array_writing = nullptr;
    decltype(&TIFFForceStrileArrayWriting) force_strile_array_writing = nullptr;
    decltype(&TIFFWriteCheck) write_check = nullptr;
    decltype(&TIFFWriteDirectory) write_directory = nullptr;
    decltype(&TIFFSetDirectory) set_directory = nullptr;
    decltype(&TIFFWriteBufferSetup) write_buffer_setup = nullptr;
    decltype(&TIFFWriteScanline) write_scanline = nullptr;
    decltype(&TIFFFlushData) flush_data = nullptr;
    decltype(&TIFFWriteEncodedTile) write_encoded_tile = nullptr;
    decltype(&TIFFWriteRawTile) write_raw_tile = nullptr;
    decltype(&TIFFGetStrileOffset) strile_offset = nullptr;
    decltype(&TIFFGetStrileByteCount) strile_byte_count = nullptr;
    decltype(&TIFFClose) close = nullptr;
    decltype(&TIFFCleanup) cleanup = nullptr;
};

// The table, the library loaded on the first call; null, with why in failure (the library
// named), when it cannot be loaded or lacks a function.
const TiffFunctions* tiff_functions(std::string& failure);

} // namespace platform
