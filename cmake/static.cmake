# The static Linux program (KELVANE_STATIC, scripts/release.sh): one file with libarchive,
# libpng, libtiff and zlib in it, from the .a files of Debian's -dev packages, and the C and C++
# runtimes; platform/posix/library_linked_posix.cpp serves the linked functions to the archive
# reader and the PNG writer that look them up, platform/tiff_linked.cpp libtiff's. Included
# twice: before the find modules run (KELVANE_STATIC_STEP "libraries"), so that they take the
# static archives and the imported targets they make point there, for the program and every
# test program alike; then once kelvane_core exists ("link").
# pkg-config --static --libs libarchive also names nettle, acl, lzma, zstd, lz4, bz2 and xml2:
# they serve formats and filters this program does not register (it reads tar, plain or
# gzip), the linker takes none of their objects, and they are left out.
if(KELVANE_STATIC_STEP STREQUAL "libraries")
    find_library(LibArchive_LIBRARY NAMES libarchive.a)
    find_library(PNG_LIBRARY_RELEASE NAMES libpng16.a libpng.a)
    find_library(ZLIB_LIBRARY_RELEASE NAMES libz.a)
    if(NOT LibArchive_LIBRARY OR NOT PNG_LIBRARY_RELEASE OR NOT ZLIB_LIBRARY_RELEASE)
        message(FATAL_ERROR "the static program needs the .a files of libarchive-dev, "
            "libpng-dev and zlib1g-dev")
    endif()
    # libtiff for the GeoTIFF writer, whose functions platform/tiff_linked.cpp holds.
    find_library(TIFF_LIBRARY_RELEASE NAMES libtiff.a)
else()
    if(NOT LibArchive_FOUND OR NOT PNG_FOUND OR NOT TIFF_FOUND)
        message(FATAL_ERROR "the static program needs libarchive-dev, libpng-dev and libtiff-dev")
    endif()
    # libtiff registers every codec it was built with, so all of them are linked in: what
    # pkg-config --static --libs libtiff-4 names (jpeg, deflate, zstd, lzma, webp, Lerc, jbig).
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(KELVANE_TIFF REQUIRED libtiff-4)
    set_property(TARGET TIFF::TIFF APPEND PROPERTY INTERFACE_LINK_LIBRARIES
        ${KELVANE_TIFF_STATIC_LDFLAGS})
    target_link_libraries(kelvane_core PUBLIC LibArchive::LibArchive PNG::PNG TIFF::TIFF)
    add_link_options(-static)
    # The archive tests write their archives with libarchive's writer, whose format table takes
    # in every format and with them all of libarchive's dependencies, libxml2's own included
    # (Debian: liblz4-dev and libacl1-dev besides): those link the test programs only.
    pkg_check_modules(KELVANE_ARCHIVE_WRITER REQUIRED libarchive libxml-2.0)
    set(KELVANE_STATIC_ARCHIVE_WRITER ${KELVANE_ARCHIVE_WRITER_STATIC_LDFLAGS})
    message(STATUS "kelvane2 is one static program, libarchive, libpng and libtiff linked in")
endif()
