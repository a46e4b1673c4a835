#pragma once

#include <stdexcept>

namespace nfe {

// A fault of the component (certificate, signature, a document missing, the web services), with a
// message for the user.
class ENFeException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace nfe
