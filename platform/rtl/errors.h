#pragma once
#include <stdexcept>

namespace rtl {

// Text that is not a number, date or time in the program's settings, a bad
// format string, or a date that does not exist.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Money out of range, or a division by zero.
class EOverflow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rtl
