# zeltor-windows-x64.zip: the program and the graphics look's child, its fonts with their licence, a read-me
# for players and the third-party notices. The .exe is linked statically and
# needs no DLLs.
# The Latin part of Debian's Lato, as the set-up makes it (scripts/setup.sh).
set(ZELTOR_LATIN_FONT_DIR "${PROJECT_SOURCE_DIR}/assets/fonts" CACHE PATH
    "Folder holding LatoLatin-Bold.ttf and LatoLatin-Regular.ttf")
set(ZELTOR_FONT_LICENSE "/usr/share/doc/fonts-lato/copyright" CACHE FILEPATH "Licence text of the Lato fonts")

set(_stage ${CMAKE_BINARY_DIR}/package/zeltor)
set(_zip ${CMAKE_BINARY_DIR}/zeltor-windows-x64.zip)
add_custom_command(OUTPUT ${_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package ${_zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}/assets/fonts ${_stage}/assets/img
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zeltor> ${_stage}/zeltor.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zeltor-graphics-check> ${_stage}/zeltor-graphics-check.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Bold.ttf ${_stage}/assets/fonts/LatoLatin-Bold.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Regular.ttf ${_stage}/assets/fonts/LatoLatin-Regular.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELTOR_FONT_LICENSE} ${_stage}/assets/fonts/OFL.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/README.txt ${_stage}/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/img/README.txt ${_stage}/assets/img/README.txt
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/third_party_notices.sh ${_stage}/THIRD-PARTY-NOTICES.txt
            "zeltor.exe (Windows, x86-64)"
            "SDL2=libsdl2-2.0-0" "Dear ImGui=source:${ZELTOR_IMGUI_SOURCE_DIR}"
            "stb (in Dear ImGui)=stb:${ZELTOR_IMGUI_SOURCE_DIR}"
            "SimpleIni=libsimpleini-dev" "zlib=libz-mingw-w64-dev" "LZ4=liblz4-1" "xz (liblzma)=liblzma5"
            "Zstandard=libzstd1" "FLAC=libflac12" "Lato fonts=fonts-lato"
            "GCC runtime (libstdc++, libgcc)=gcc-mingw-w64-base" "MinGW-w64 runtime=mingw-w64-x86-64-dev"
            "winpthreads=mingw-w64-x86-64-dev"
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip zeltor
    DEPENDS zeltor zeltor-graphics-check ${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_SOURCE_DIR}/assets/img/README.txt
            ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Bold.ttf ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Regular.ttf
            ${PROJECT_SOURCE_DIR}/packaging/third_party_notices.sh
    COMMENT "Packing zeltor-windows-x64.zip"
    VERBATIM)
add_custom_target(windows_package ALL DEPENDS ${_zip})
