# Installs the build into PREFIX and checks that every file a desktop needs is where it looks.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

set(expected
    bin/pardolin
    bin/pardolin-cli
    share/applications/io.github.tavrik.Pardolin.desktop
    share/metainfo/io.github.tavrik.Pardolin.metainfo.xml
    share/icons/hicolor/scalable/apps/pardolin.svg
    share/man/man1/pardolin.1
    share/man/man1/pardolin-cli.1
    share/pardolin/help/contents.html
    share/pardolin/help/topic70.html)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/pardolin.png)
endforeach()
set(missing)
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        list(APPEND missing ${file})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()
foreach(program pardolin pardolin-cli)
    execute_process(COMMAND test -x ${PREFIX}/bin/${program} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "bin/${program} is not executable")
    endif()
endforeach()

# Each icon is a PNG of the size its folder names (width and height at bytes 16..23).
foreach(size 16 32 48 64 128 256)
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/pardolin.png header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 magic)
    string(SUBSTRING "${header}" 32 16 dimensions)
    math(EXPR expect_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" expect_hex "${expect_hex}")
    string(LENGTH "${expect_hex}" len)
    while(len LESS 8)
        string(PREPEND expect_hex "0")
        string(LENGTH "${expect_hex}" len)
    endwhile()
    string(TOLOWER "${expect_hex}${expect_hex}" expect_dimensions)
    if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL expect_dimensions)
        message(FATAL_ERROR "icon ${size}x${size} is not a ${size}x${size} PNG")
    endif()
endforeach()

# The desktop entry names an installed program and icon; both files validate where installed.
file(STRINGS ${PREFIX}/share/applications/io.github.tavrik.Pardolin.desktop exec_line REGEX "^Exec=")
file(STRINGS ${PREFIX}/share/applications/io.github.tavrik.Pardolin.desktop icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec_name "${exec_line}")
string(REGEX REPLACE "^Icon=" "" icon_name "${icon_line}")
if(NOT EXISTS ${PREFIX}/bin/${exec_name})
    message(FATAL_ERROR "the desktop entry starts ${exec_name}, which is not installed")
endif()
if(NOT EXISTS ${PREFIX}/share/icons/hicolor/48x48/apps/${icon_name}.png)
    message(FATAL_ERROR "the desktop entry's icon ${icon_name} is not installed")
endif()
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/io.github.tavrik.Pardolin.desktop
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed desktop entry does not validate")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
    ${PREFIX}/share/metainfo/io.github.tavrik.Pardolin.metainfo.xml RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed metainfo does not validate")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "installed layout complete")
