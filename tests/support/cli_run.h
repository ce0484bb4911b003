// A tavrune-cli command run in the test's own process: its exit status and
// what it wrote to standard output and to standard error.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

#include "cli/commands.h"

namespace tavrune::testing {

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

using CliCommand = int (*)(const cli::Args&, std::ostream&, std::ostream&);

inline CliRun runCli(CliCommand command, const cli::Args& args) {
    std::ostringstream out, err;
    const int status = command(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace tavrune::testing
