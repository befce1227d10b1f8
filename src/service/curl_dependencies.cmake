# The libraries libcurl needs, those needed by others last, for curl_library.cpp to open one at a time
# before libcurl itself: each opening then holds the loader's lock briefly, while the whole chain opened
# at once would hold it (and the UI thread waiting for it) for several milliseconds. Read from ldd at
# configure time; a library missing at run time is skipped, and libcurl's own opening loads whatever the
# list did not.
#   cmake -DLIBRARY=... -DOUTPUT=... -P curl_dependencies.cmake
cmake_minimum_required(VERSION 3.25)

set(names "")
execute_process(COMMAND ldd "${LIBRARY}" OUTPUT_VARIABLE listing ERROR_QUIET RESULT_VARIABLE failed)
if(NOT failed)
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*(lib[^ \t/]+[.]so[^ \t]*) => /")
            set(name "${CMAKE_MATCH_1}")
            # The C library is there before anything else.
            if(NOT name MATCHES "^libc[.]so")
                list(PREPEND names "${name}")
            endif()
        endif()
    endforeach()
endif()
set(entries "")
foreach(name IN LISTS names)
    string(APPEND entries "    \"${name}\",\n")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#pragma once

// Generated from ldd at configure time (src/service/curl_dependencies.cmake).
inline constexpr const char* kCurlDependencies[] = {
@entries@    nullptr,
};
" @ONLY)
