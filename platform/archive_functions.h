// The libarchive functions the archive reader uses, listed once for the reader's table of
// them and, on Windows, where the library is linked in, for the table of their addresses.
// Include after <archive.h> and <archive_entry.h>.
#pragma once

// X(member, function): the member of the reader's table, and the library function it holds.
#define KELVANE_ARCHIVE_FUNCTIONS(X)                                                               \
    X(read_new, archive_read_new)                                                                  \
    X(read_free, archive_read_free)                                                                \
    X(support_format_tar, archive_read_support_format_tar)                                         \
    X(support_filter_gzip, archive_read_support_filter_gzip)                                       \
    X(open_filename, archive_read_open_filename)                                                   \
    X(next_header, archive_read_next_header)                                                       \
    X(read_data, archive_read_data)                                                                \
    X(error_string, archive_error_string)                                                          \
    X(entry_pathname, archive_entry_pathname)                                                      \
    X(entry_filetype, archive_entry_filetype)                                                      \
    X(entry_hardlink, archive_entry_hardlink)                                                      \
    X(entry_size, archive_entry_size)                                                              \
    X(entry_size_is_set, archive_entry_size_is_set)                                                \
    X(filter_bytes, archive_filter_bytes)
