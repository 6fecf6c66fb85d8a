# The configuration's key check (cmake/KurvoUpdateKeys.cmake) takes exactly what kurvo-cli keygen
# prints, alone or in a list, and stops on anything else.
#   cmake -DKURVO_CLI=... -DSOURCE_DIR=... -DWORK=... -P update_keys_test.cmake
# With -DCHECK=TEXT it checks that one text and prints the keys it gives.
include("${SOURCE_DIR}/cmake/KurvoUpdateKeys.cmake")
if(DEFINED CHECK)
    kurvo_update_keys("${CHECK}" keys)
    message("keys: [${keys}]")
    return()
endif()

function(check text expected)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${SOURCE_DIR}" "-DCHECK=${text}"
        -P "${CMAKE_CURRENT_LIST_FILE}" RESULT_VARIABLE status OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(expected STREQUAL "REFUSED")
        if(status EQUAL 0 OR NOT err MATCHES "KURVO_UPDATE_PUBLIC_KEY:")
            message(SEND_ERROR "taken: [${text}]: ${err}")
        endif()
    elseif(NOT status EQUAL 0 OR NOT err STREQUAL "keys: [${expected}]\n")
        message(SEND_ERROR "not taken as [${expected}]: [${text}]: ${err}")
    endif()
endfunction()

# Keys as keygen prints them; enough that their 43rd characters vary.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(keys "")
foreach(i RANGE 1 24)
    execute_process(COMMAND "${KURVO_CLI}" keygen "${WORK}/secret-${i}.key"
        OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "^KURVO_UPDATE_PUBLIC_KEY=([^\n]*)\n" line "${printed}")
    list(APPEND keys "${CMAKE_MATCH_1}")
    check("${CMAKE_MATCH_1}" "${CMAKE_MATCH_1}")
endforeach()
list(GET keys 0 a)
list(GET keys 1 b)
list(JOIN keys "," all)
check("${all}" "${all}")
string(REPLACE "," ";" semicolons "${all}")
check("${semicolons}" "${all}")
check(" ${a} , ${b}\t" "${a},${b}")
check("" "")

string(SUBSTRING "${a}" 0 42 head)
check("${head}B=" REFUSED) # a character whose last two bits the key does not have
check("${head}A" REFUSED)
check("${head}A==" REFUSED)
check("${head}" REFUSED)
check("x${a}" REFUSED)
check("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA{43}=" REFUSED)
string(SUBSTRING "${a}" 0 41 start)
check("${start}-A=" REFUSED) # the URL-safe alphabet
check("${start}_A=" REFUSED)
check("${start} A=" REFUSED)
check("${start}é=" REFUSED)
check("KURVO_UPDATE_PUBLIC_KEY=${a}" REFUSED)
check("${a},,${b}" REFUSED)
check("${a}," REFUSED)
check("${a} ${b}" REFUSED)
file(READ "${WORK}/secret-1.key" secret)
string(STRIP "${secret}" secret)
check("${secret}" REFUSED)
