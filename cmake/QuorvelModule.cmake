include(GoogleTest)

# quorvel_module_tests(<Module> SOURCES... [LIBS...])
# One test binary per module, every GoogleTest case registered with CTest.
function(quorvel_module_tests module)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QUORVEL_TESTS)
    return()
  endif()
  add_executable(${module}Tests ${ARG_SOURCES})
  target_link_libraries(${module}Tests PRIVATE ${module} ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock quorvel_warnings)
  get_target_property(pch ${module} QUORVEL_PCH_HEADERS)
  if(QUORVEL_PCH AND pch)
    target_precompile_headers(${module}Tests PRIVATE ${pch} ${QUORVEL_PCH_TESTS})
  endif()
  gtest_discover_tests(${module}Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# quorvel_bundle(<target> <BundleName> <source folder>)
# Copies a resource bundle beside the build's executables and installs it under share/quorvel.
function(quorvel_bundle target bundle folder)
  set(dest ${PROJECT_BINARY_DIR}/bin/${bundle})
  add_custom_target(${target}_bundle ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${folder} ${dest}
    COMMENT "Copying ${bundle}")
  add_dependencies(${target} ${target}_bundle)
  install(DIRECTORY ${folder}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/${bundle})
endfunction()

# Headers that nearly every file of a module includes, parsed once per target instead of once
# per file: in the sanitized Debug build, nlohmann/json, GoogleTest and Qt made up about half of
# each file's compile time. Debug builds only: with optimisation, GCC 12 reports a false
# -Wstringop-overflow in std::string's operator+ (GCC bug 105651's kin) once the headers come
# precompiled, which fails the build under -Werror.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(QUORVEL_PCH "Precompile the headers most files include" ${pch_default})
set(QUORVEL_PCH_COMMON <nlohmann/json.hpp> <string> <vector> <map> <memory> <optional>
    <functional> <chrono>)
set(QUORVEL_PCH_QT <QtCore/QObject> <QtCore/QString>)
set(QUORVEL_PCH_WIDGETS <QtWidgets/QWidget> <QtGui/QPainter>)
set(QUORVEL_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# quorvel_precompile(<module library> [QT] [WIDGETS])
# The module's tests, made later by quorvel_module_tests, take the same headers and GoogleTest.
function(quorvel_precompile target)
  cmake_parse_arguments(ARG "QT;WIDGETS" "" "" ${ARGN})
  set(headers ${QUORVEL_PCH_COMMON})
  if(ARG_QT OR ARG_WIDGETS)
    list(APPEND headers ${QUORVEL_PCH_QT})
  endif()
  if(ARG_WIDGETS)
    list(APPEND headers ${QUORVEL_PCH_WIDGETS})
  endif()
  set_property(TARGET ${target} PROPERTY QUORVEL_PCH_HEADERS "${headers}")
  if(QUORVEL_PCH)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()
