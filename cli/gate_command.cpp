#include "cli/commands.h"

namespace tavrune::cli {

int runGate(const Args&, std::ostream&, std::ostream& err) {
    err << "gate: not available yet\n";
    return 2;
}

}  // namespace tavrune::cli
