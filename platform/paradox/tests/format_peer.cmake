# Test-only peer reader over Debian's pxlib (never linked into the product).
add_executable(pxpeer ${CMAKE_CURRENT_LIST_DIR}/pxpeer.cpp)
target_link_libraries(pxpeer PRIVATE PkgConfig::PXLIB)
set_target_properties(pxpeer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(test_paradox_format pxpeer)
target_compile_definitions(test_paradox_format PRIVATE PXPEER_PATH="$<TARGET_FILE:pxpeer>")
