#include "cli/commands.h"

namespace tavrune::cli {

int runBasin(const Args&, std::ostream&, std::ostream& err) {
    err << "basin: not available yet\n";
    return 2;
}

}  // namespace tavrune::cli
