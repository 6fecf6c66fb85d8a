# The installed program folder: Kurvo finds Config.XML, its update files and every data file
# beside its own executable, so they are installed together into one folder that stays the
# user's, and PREFIX/bin only holds links into it.
set(KURVO_PROGRAM_FOLDER "lib/kurvo")
# The desktop entry, metainfo and icon are named by the application id.
set(KURVO_APP_ID "org.kurvo.Kurvo")

# The names installed into the program folder, for the install tests to expect.
add_custom_target(kurvo_program_folder)

# kurvo_program_folder(TARGETS target... | FILES file...): install these programs or data
# files into the program folder. A file the build puts into build/bin/ for the program to read
# joins with one call: kurvo_program_folder(FILES ${CMAKE_BINARY_DIR}/bin/NAME).
function(kurvo_program_folder kind)
    if(kind STREQUAL "TARGETS")
        install(TARGETS ${ARGN} RUNTIME DESTINATION ${KURVO_PROGRAM_FOLDER})
        foreach(target IN LISTS ARGN)
            set_property(TARGET kurvo_program_folder APPEND PROPERTY KURVO_NAMES
                "$<TARGET_FILE_NAME:${target}>")
        endforeach()
    elseif(kind STREQUAL "FILES")
        install(FILES ${ARGN} DESTINATION ${KURVO_PROGRAM_FOLDER})
        foreach(file IN LISTS ARGN)
            cmake_path(GET file FILENAME name)
            set_property(TARGET kurvo_program_folder APPEND PROPERTY KURVO_NAMES "${name}")
        endforeach()
    else()
        message(FATAL_ERROR "kurvo_program_folder: TARGETS or FILES, not ${kind}")
    endif()
endfunction()
