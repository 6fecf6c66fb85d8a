# kurvo_update_keys(TEXT OUT): the publisher's public keys named by TEXT, each as kurvo-cli
# keygen prints it, separated by ";" or "," (blanks around a key are dropped), joined by ","
# into OUT for the program. An empty TEXT gives an empty OUT: a build that accepts unsigned
# updates. Anything else (an empty item among keys, a text that is no key) stops the
# configuration and names it.
#
# A key is the base64 text of 32 bytes: 44 characters, the last one "=", the others from the
# alphabet A-Z a-z 0-9 + /. The 43rd carries the key's last 4 bits and two zero bits, so it is
# one of the 16 characters AEIMQUYcgkosw048; libsodium's decoder refuses any other there.
# CMake's regular expressions take no repeat count, so the length is measured apart.
function(kurvo_update_keys text out)
    set(keys "")
    string(STRIP "${text}" text)
    if(NOT text STREQUAL "")
        string(REPLACE "," ";" items "${text}")
        foreach(item IN LISTS items)
            string(STRIP "${item}" key)
            string(LENGTH "${key}" length)
            if(NOT length EQUAL 44 OR NOT key MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
                message(FATAL_ERROR "KURVO_UPDATE_PUBLIC_KEY: \"${key}\" is not a public key "
                    "that kurvo-cli keygen prints (the base64 text of 32 bytes); several keys "
                    "are separated by \";\" or \",\"")
            endif()
            list(APPEND keys "${key}")
        endforeach()
    endif()
    list(JOIN keys "," joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()
