# The transfer to the back office, the table groups of the operation modes and
# the cash-register and cash-book rows: sources of pdvrecording and their tests.
target_sources(pdvrecording PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/transferencia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grupos_tabelas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caixa.cpp)

voz_test(pdvtransferencia_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/transferencia_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/transferencia_crash_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/caixa_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/grupos_tabelas_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/transferencia_fixture.cpp
          ${CMAKE_SOURCE_DIR}/pdv/core/tests/tabelas_fixture.cpp
          ${CMAKE_SOURCE_DIR}/pdv/core/tests/fast_sync.cpp
  LIBS pdvrecording vozparadox)
