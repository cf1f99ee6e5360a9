file(MAKE_DIRECTORY ${PROGRAM_DIR}/tz)
foreach(name Setting.ini services.ini stop.txt stop-url.txt deletestop.txt sluzhebnye.txt nekonkurenty.txt sokrashcheniya.txt stil.txt tz.txt Sound.wav)
    if(NOT EXISTS ${PROGRAM_DIR}/${name})
        file(COPY ${SOURCE_DIR}/${name} DESTINATION ${PROGRAM_DIR})
    endif()
endforeach()
# services.ini holds the keys a user types into it: readable by its owner only, as the program writes it.
file(CHMOD ${PROGRAM_DIR}/services.ini PERMISSIONS OWNER_READ OWNER_WRITE)
