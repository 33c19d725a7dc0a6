# Warning set for every target of the project; CI turns warnings into errors
# with CMAKE_COMPILE_WARNING_AS_ERROR.
function(kelvane_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wold-style-cast -Wcast-qual -Wformat=2 -Wmissing-declarations -Wundef
        -Wnull-dereference)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE
            -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
    endif()
endfunction()
