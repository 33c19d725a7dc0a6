// The libpng functions the PNG writer uses, listed once for the writer's table of them and,
// where the library is linked in, for the table of their addresses. Include after <png.h>.
#pragma once

// X(member, function): the member of the writer's table, and the library function it holds.
#define KELVANE_PNG_FUNCTIONS(X)                                                                   \
    X(create_write_struct, png_create_write_struct)                                                \
    X(create_info_struct, png_create_info_struct)                                                  \
    X(destroy_write_struct, png_destroy_write_struct)                                              \
    X(get_error_ptr, png_get_error_ptr)                                                            \
    X(set_write_fn, png_set_write_fn)                                                              \
    X(get_io_ptr, png_get_io_ptr)                                                                  \
    X(set_ihdr, png_set_IHDR)                                                                      \
    X(write_info, png_write_info)                                                                  \
    X(write_row, png_write_row)                                                                    \
    X(write_end, png_write_end)
