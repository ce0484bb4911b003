#include "cli/commands.h"

namespace tavrune::cli {
int runNumber(const Args&, std::ostream&, std::ostream&) { return 2; }
}  // namespace tavrune::cli
