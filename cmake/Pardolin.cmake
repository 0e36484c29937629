# Helpers shared by the folders' CMakeLists.

function(pardolin_add_optional_subdirectory dir)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${dir})
    endif()
endfunction()

function(pardolin_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# The sources in the calling folder whose names start with one of PREFIXES (all when empty).
function(pardolin_glob out)
    set(prefixes ${ARGN})
    if(NOT prefixes)
        set(prefixes "*")
    endif()
    set(result)
    foreach(prefix IN LISTS prefixes)
        file(GLOB found CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}*.qrc)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# A static library made of the source files in the calling folder.
#   pardolin_library(NAME name [QT] [PREFIXES p ...] LIBS ...)
function(pardolin_library)
    cmake_parse_arguments(ARG "QT" "NAME" "LIBS;PREFIXES" ${ARGN})
    pardolin_glob(sources ${ARG_PREFIXES})
    if(NOT sources)
        return() # nothing written yet
    endif()
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
    if(ARG_QT)
        set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
    pardolin_warnings(${ARG_NAME})
endfunction()

# One GoogleTest binary made of the test sources in the calling folder.
#   pardolin_test(NAME name [QT] [PREFIXES p ...] LIBS ...)
# QT tests use the shared main that starts the application on the offscreen platform.
function(pardolin_test)
    cmake_parse_arguments(ARG "QT" "NAME" "LIBS;PREFIXES" ${ARGN})
    pardolin_glob(sources ${ARG_PREFIXES})
    if(NOT sources)
        return()
    endif()
    add_executable(${ARG_NAME} ${sources})
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${ARG_NAME} PRIVATE
        PARDOLIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    if(ARG_QT)
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} pardolin_qt_test_main Qt6::Test)
        set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON)
    else()
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest_main)
    endif()
    target_link_libraries(${ARG_NAME} PRIVATE GTest::gmock)
    pardolin_warnings(${ARG_NAME})
    include(GoogleTest)
    gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
