# zeltor-linux-x64.tar.gz: the program (and the graphics look's child) with SDL2, the codecs, Dear ImGui, stb
# and the C++ runtime linked in, its fonts with their licence, an icon, the
# desktop entry's installer, the players' read-me and the third-party notices.
# Its tests (preset linux) check what it needs and run it in a minimal Debian.
# The Latin part of Debian's Lato, as the set-up makes it (scripts/setup.sh).
set(ZELTOR_LATIN_FONT_DIR "${PROJECT_SOURCE_DIR}/assets/fonts" CACHE PATH
    "Folder holding LatoLatin-Bold.ttf and LatoLatin-Regular.ttf")
set(ZELTOR_FONT_LICENSE "/usr/share/doc/fonts-lato/copyright" CACHE FILEPATH "Licence text of the Lato fonts")

# Debian's libFLAC reads Ogg FLAC too; its static library needs libogg's.
find_library(ZELTOR_OGG_LIBRARY ogg REQUIRED)
target_link_libraries(zeltor_flac INTERFACE ${ZELTOR_OGG_LIBRARY})

# No symbol newer than glibc 2.35 (see the file).
target_sources(zeltor PRIVATE ${PROJECT_SOURCE_DIR}/app/glibc_floor.cpp)
target_link_libraries(zeltor PRIVATE zeltor_options)
target_sources(zeltor-graphics-check PRIVATE ${PROJECT_SOURCE_DIR}/app/glibc_floor.cpp)

# The stand-in emulator the package test plays a round with, linked as the program is.
if(NOT TARGET fake_emulator)
    add_executable(fake_emulator ${PROJECT_SOURCE_DIR}/tests/runner/fake_emulator.cpp)
    target_link_libraries(fake_emulator PRIVATE zeltor_options X11::X11)
endif()

set(_stage ${CMAKE_BINARY_DIR}/package/zeltor)
set(_tarball ${CMAKE_BINARY_DIR}/zeltor-linux-x64.tar.gz)
set(_notices ${CMAKE_BINARY_DIR}/package/THIRD-PARTY-NOTICES.txt)
add_custom_command(OUTPUT ${_tarball}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package ${_tarball}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}/assets/fonts ${_stage}/assets/img
    COMMAND ${CMAKE_STRIP} -o ${_stage}/zeltor $<TARGET_FILE:zeltor>
    COMMAND ${CMAKE_STRIP} -o ${_stage}/zeltor-graphics-check $<TARGET_FILE:zeltor-graphics-check>
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Bold.ttf ${_stage}/assets/fonts/LatoLatin-Bold.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Regular.ttf ${_stage}/assets/fonts/LatoLatin-Regular.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELTOR_FONT_LICENSE} ${_stage}/assets/fonts/OFL.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/img/README.txt ${_stage}/assets/img/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/zeltor.png ${_stage}/zeltor.png
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/install-desktop-entry.sh
            ${_stage}/install-desktop-entry.sh
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/README-linux.txt ${_stage}/README.txt
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/third_party_notices.sh ${_stage}/THIRD-PARTY-NOTICES.txt
            "zeltor (Linux, x86-64)"
            "SDL2=libsdl2-2.0-0" "Dear ImGui=source:${ZELTOR_IMGUI_SOURCE_DIR}"
            "stb (in Dear ImGui)=stb:${ZELTOR_IMGUI_SOURCE_DIR}" "SimpleIni=libsimpleini-dev"
            "zlib=zlib1g" "LZ4=liblz4-1" "xz (liblzma)=liblzma5" "Zstandard=libzstd1" "FLAC=libflac12"
            "libogg=libogg0" "Lato fonts=fonts-lato" "GCC runtime (libstdc++, libgcc)=libstdc++6"
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package ${CMAKE_COMMAND} -E tar czf ${_tarball} zeltor
    DEPENDS zeltor zeltor-graphics-check ${PROJECT_SOURCE_DIR}/packaging/README-linux.txt ${PROJECT_SOURCE_DIR}/packaging/zeltor.png
            ${PROJECT_SOURCE_DIR}/packaging/install-desktop-entry.sh ${PROJECT_SOURCE_DIR}/packaging/third_party_notices.sh
            ${PROJECT_SOURCE_DIR}/assets/img/README.txt ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Bold.ttf
            ${ZELTOR_LATIN_FONT_DIR}/LatoLatin-Regular.ttf
    COMMENT "Packing zeltor-linux-x64.tar.gz"
    VERBATIM)
add_custom_target(linux_package ALL DEPENDS ${_tarball})

# The package's tests: its contents, what the program needs from the system,
# and a run in a minimal Debian (ZELTOR_MINIMAL_DEBIAN, made by scripts/linux.sh).
enable_testing()
foreach(_check contents linking minimal_debian)
    add_test(NAME linux_package.${_check}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/linux_package_test.sh ${_check} ${_tarball}
                     $<TARGET_FILE:fake_emulator> ${CMAKE_BINARY_DIR}/launcher-minimal-debian.png)
    set_tests_properties(linux_package.${_check} PROPERTIES TIMEOUT 120)
endforeach()
# Two launcher starts, each with a game round, on a software renderer.
set_tests_properties(linux_package.minimal_debian PROPERTIES TIMEOUT 300)

# Rounds against Debian's real PCSX2 (scripts/pcsx2_root.sh), the package run
# in its sid root as a player; one at a time, each with its own X server and
# one or more sessions. The first preset card's settings are the defaults:
# its round is "defaults".
foreach(_round defaults presets backends window controls pause_menu pad_chord pad_journey fullscreen_load pcsx2_ini
               not_found)
    add_test(NAME real_pcsx2.${_round}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/runner/real_pcsx2_test.sh ${_round} ${_tarball})
    set_tests_properties(real_pcsx2.${_round} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endforeach()
# Ten Plays, with two busy loops taking the processors.
set_tests_properties(real_pcsx2.fullscreen_load PROPERTIES TIMEOUT 600)

# The same package and PCSX2 inside gamescope, the Steam Deck's compositor, in
# the same sid root: each round in plain gamescope and in Steam's mode (-e).
foreach(_mode plain steam)
    foreach(_round launcher game pad not_found first_start not_first_start starting_frame browser)
        add_test(NAME gamescope.${_mode}.${_round}
                 COMMAND bash ${PROJECT_SOURCE_DIR}/tests/runner/gamescope_test.sh ${_mode} ${_round} ${_tarball})
        set_tests_properties(gamescope.${_mode}.${_round} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
    endforeach()
endforeach()
