// The figure input of a network: names and places from the file, reservoirs
// marked, nodes without coordinates not placed, results in the figure's units.
#include "network/network_picture.h"

#include <gtest/gtest.h>

#include "tests/network/network_fixtures.h"

namespace tavrune::network {
namespace {

TEST(NetworkPicture, ReservoirsMarkedAndUnplacedNodesLeftUnplaced) {
    const Network net = parseInp(
        "[JUNCTIONS]\n J1 10 10\n J2 0 0\n"
        "[RESERVOIRS]\n R1 100\n"
        "[PIPES]\n P1 R1 J1 1000 200 120\n P2 J1 J2 500 150 120\n"
        "[COORDINATES]\n R1 0 0\n J1 100 0\n"
        "[OPTIONS]\n Units LPS\n[END]\n");
    const plot::NetworkFigureInput input = networkFigureInput(net, nullptr);
    EXPECT_FALSE(input.solved);
    ASSERT_EQ(input.nodes.size(), 3u);
    for (const plot::NetworkNode& node : input.nodes) {
        SCOPED_TRACE(node.id);
        EXPECT_EQ(node.reservoir, node.id == "R1");
        EXPECT_EQ(node.placed, node.id != "J2");
    }
    ASSERT_EQ(input.links.size(), 2u);
    EXPECT_EQ(input.links[0].id, "P1");
}

}  // namespace
}  // namespace tavrune::network
