#pragma once

#include <string>

namespace zd::json {

// Appends a finite double as the shortest decimal that reads back as the same value, laid out as the
// JSON texts of this system show numbers: "12.5", "3.0", "0.001", "1e20", "1.5e-7", "-0.0".
void append_double(std::string& out, double value);

}  // namespace zd::json
