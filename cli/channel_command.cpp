#include "cli/commands.h"

namespace tavrune::cli {

int runChannel(const Args&, std::ostream&, std::ostream& err) {
    err << "channel: not available yet\n";
    return 2;
}

}  // namespace tavrune::cli
