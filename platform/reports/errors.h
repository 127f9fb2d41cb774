#pragma once
// Errors of the report engine: a definition it cannot lay out, an output it
// cannot write, an archive it cannot read.
#include <stdexcept>

namespace reports {

class EReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A ".raf" file that is not ours, is damaged, or comes from a newer program.
class EArchiveError : public EReportError {
 public:
  using EReportError::EReportError;
};

}  // namespace reports
