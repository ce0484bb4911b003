#include "cli/commands.h"

namespace tavrune::cli {

int runProfile(const Args&, std::ostream&, std::ostream& err) {
    err << "profile: not available yet\n";
    return 2;
}

}  // namespace tavrune::cli
