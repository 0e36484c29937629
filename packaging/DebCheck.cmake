# Builds the Debian package of the build in OUT and checks its contents and dependencies.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND cpack -G DEB -B ${OUT} --config ${BUILD_DIR}/CPackConfig.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()
file(GLOB debs ${OUT}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${OUT}, found ${count}")
endif()

execute_process(COMMAND ${DPKG_DEB} -f ${debs} Package Depends OUTPUT_VARIABLE fields RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot read the package")
endif()
foreach(dependency "libqt6widgets6" "fonts-liberation" "qt6-qpa-plugins" "libc6")
    string(FIND "${fields}" "${dependency}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the package does not depend on ${dependency}:\n${fields}")
    endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE listing)
foreach(file
        ./usr/bin/pardolin ./usr/bin/pardolin-cli
        ./usr/share/applications/io.github.tavrik.Pardolin.desktop
        ./usr/share/metainfo/io.github.tavrik.Pardolin.metainfo.xml
        ./usr/share/icons/hicolor/48x48/apps/pardolin.png
        ./usr/share/pardolin/help/topic70.html)
    string(FIND "${listing}" "${file}\n" at)
    if(at LESS 0)
        message(FATAL_ERROR "the package lacks ${file}")
    endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
message(STATUS "Debian package complete:\n${fields}")
