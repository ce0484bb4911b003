#include "cli/commands.h"

namespace tavrune::cli {

int runJump(const Args&, std::ostream&, std::ostream& err) {
    err << "jump: not available yet\n";
    return 2;
}

}  // namespace tavrune::cli
