// tavrune-cli: the six calculations without a window.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    (void)args;
    return 2;
}
