// The figure of a network, for the window's embedded plan, its 图 形 and
// tavrune-cli network --plot: the nodes and links in the figure's units
// (L/s, m, m/s) whatever units the file uses.
#pragma once

#include "network/network_model.h"
#include "network/network_results.h"
#include "plot/network_figure.h"

namespace tavrune::network {

// `results` null: the network's layout alone (not solved yet). Results that
// do not cover every node and link are taken as none. Nodes without
// coordinates are not placed.
plot::NetworkFigureInput networkFigureInput(const Network& net, const NetworkResults* results);

}  // namespace tavrune::network
