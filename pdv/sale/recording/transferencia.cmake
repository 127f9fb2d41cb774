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

# A sale and an order closed on the sale screen of a demo installation, and
# the back office after the transfer.
if(TARGET pdvsale)
  voz_test(pdvtransferencia_e2e_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/transferencia_ponta_a_ponta_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/caixa_ponta_a_ponta_test.cpp
            ${CMAKE_SOURCE_DIR}/tools/voz-demo/installer.cpp ${CMAKE_SOURCE_DIR}/tools/voz-demo/demo_text.cpp
    LIBS pdvsale vozparadox pdox tavro Qt6::Test)
endif()
