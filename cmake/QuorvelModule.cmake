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
