# Helpers shared by the folders' CMakeLists.

function(pardolin_add_optional_subdirectory dir)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${dir})
    endif()
endfunction()

function(pardolin_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# A static library made of every source file in the calling folder.
#   pardolin_library(NAME name [QT] LIBS ...)
function(pardolin_library)
    cmake_parse_arguments(ARG "QT" "NAME" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
    if(ARG_QT)
        set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
    pardolin_warnings(${ARG_NAME})
endfunction()

# One GoogleTest binary made of every test source in the calling folder.
#   pardolin_test(NAME name [QT] LIBS ...)
# QT tests use the shared main that starts the application on the offscreen platform.
function(pardolin_test)
    cmake_parse_arguments(ARG "QT" "NAME" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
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
