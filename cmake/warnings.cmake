# Warning set for every target of the project; CI turns warnings into errors
# with CMAKE_COMPILE_WARNING_AS_ERROR. The converter's member functions take arguments
# named like the members they are handed (get_data(row_index)), so GCC is asked only
# about locals that shadow locals.
function(kelvane_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
        -Wold-style-cast -Wcast-qual -Wformat=2 -Wmissing-declarations -Wundef
        -Wnull-dereference)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE
            -Wduplicated-cond -Wduplicated-branches -Wlogical-op -Wshadow=local)
    else()
        target_compile_options(${target} PRIVATE -Wshadow)
    endif()
endfunction()
