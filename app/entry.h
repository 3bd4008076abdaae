#pragma once

#include <functional>

namespace crv {

// Runs body inside the last-resort exception guard: an exception that
// escapes is appended to "exceptions.log" in the working directory. Returns
// the exit code as body left it (-1 until body sets it).
int runGuarded(const std::function<void(int& exitCode)>& body);

// The program entry.
int runProgram(int argc, char** argv);

}  // namespace crv
