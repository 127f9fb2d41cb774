#pragma once
// End-to-end tests: the operator logs in as soon as the login form is ready.
#include <QTimer>

#include <string>

namespace core_test {

// Polls with `timer` every 10 ms until the password bar shows, then picks
// `operador`, types `senha` and confirms. After about 10 s without a login
// form the test fails and the end of the program is requested.
void EntraQuandoPronto(QTimer& timer, const std::string& operador, const std::string& senha);

}  // namespace core_test
