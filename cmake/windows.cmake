# The Windows program: one file, statically linked, with libarchive (tar and gzip), libpng and
# zlib in it. scripts/windows.sh builds libarchive and libpng for the target into the prefix
# it hands over in CMAKE_PREFIX_PATH; zlib comes from Debian's libz-mingw-w64-dev.
find_path(KELVANE_LIBARCHIVE_INCLUDE archive.h REQUIRED)
find_library(KELVANE_LIBARCHIVE_STATIC NAMES libarchive_static.a archive_static REQUIRED)
find_path(KELVANE_LIBPNG_INCLUDE png.h REQUIRED)
find_library(KELVANE_LIBPNG_STATIC NAMES libpng16.a libpng.a REQUIRED)
find_library(KELVANE_ZLIB_STATIC NAMES libz.a REQUIRED)
# libtiff (zlib only), which scripts/windows.sh builds like libpng; a prefix without it gives a
# program that refuses --format gtiff.
find_path(KELVANE_LIBTIFF_INCLUDE tiffio.h)
find_library(KELVANE_LIBTIFF_STATIC NAMES libtiff.a tiff)

target_include_directories(kelvane_core SYSTEM PRIVATE ${KELVANE_LIBARCHIVE_INCLUDE}
    ${KELVANE_LIBPNG_INCLUDE})
target_compile_definitions(kelvane_core PRIVATE LIBARCHIVE_STATIC KELVANE_HAVE_LIBARCHIVE=1
    KELVANE_LIBARCHIVE_NAME="libarchive" KELVANE_HAVE_LIBPNG=1)
# libarchive takes its random numbers from bcrypt; the command line is split by shell32.
target_link_libraries(kelvane_core PUBLIC ${KELVANE_LIBARCHIVE_STATIC} ${KELVANE_LIBPNG_STATIC}
    ${KELVANE_ZLIB_STATIC} bcrypt shell32)
# Every program of the build is one file that needs no DLL beside it (the C++ runtime and
# the threads library included).
add_link_options(-static)
if(KELVANE_LIBTIFF_INCLUDE AND KELVANE_LIBTIFF_STATIC)
    target_include_directories(kelvane_core SYSTEM PRIVATE ${KELVANE_LIBTIFF_INCLUDE})
    target_compile_definitions(kelvane_core PRIVATE KELVANE_HAVE_LIBTIFF=1)
    # Before zlib, which it uses.
    target_link_libraries(kelvane_core PUBLIC ${KELVANE_LIBTIFF_STATIC} ${KELVANE_ZLIB_STATIC})
    set(TIFF_FOUND TRUE)
else()
    message(WARNING "libtiff for Windows not found: kelvane2.exe will refuse --format gtiff")
    target_compile_definitions(kelvane_core PRIVATE KELVANE_HAVE_LIBTIFF=0)
endif()
set(PNG_FOUND TRUE)
set(PNG_INCLUDE_DIRS ${KELVANE_LIBPNG_INCLUDE})
