// Starting the system's own tools: found on the search path, given their
// arguments directly (never through a shell), other streams inherited.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace dp::process {

// Starts the program and returns at once; it is reaped in the background so
// that it never lingers as a zombie. Fails with the system's text when the
// program cannot be started.
Result<void> start(const std::vector<std::string>& command);

// Starts the program with its standard input on a pipe, writes all of the
// input, closes the pipe and waits for the program to end. Its exit status is
// not examined. Fails with the system's text when starting, writing or waiting fails.
Result<void> run_with_input(const std::vector<std::string>& command, std::string_view input);

}  // namespace dp::process
