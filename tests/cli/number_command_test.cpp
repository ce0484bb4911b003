// tavrune-cli number: the calls run in-process through runNumber.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/commands.h"

namespace tavrune::cli {
namespace {

struct Case {
    Args args;
    int status;
    std::string out;  // standard output; for failures, only checked to be empty
};

TEST(NumberCommand, Calls) {
    const Case cases[] = {
        {{"format", "9.99999", "#0.000"}, 0, "10.000\n"},
        {{"read", "&H1F"}, 0, "31\n"},
        {{"read", " 2 . 5 "}, 0, "2.5\n"},
        {{"read", "1.5D-3"}, 0, "0.0015\n"},
        {{"read", "0.1"}, 0, "0.1\n"},
        {{"read", ""}, 0, "0\n"},
        {{"fraction", "1/500"}, 0, "0.002\n"},
        {{"fraction", "1/0"}, 0, "1\n"},
        {{"fraction", "0.1"}, 0, "0.1\n"},
        {{"format", "2.675", "##0.0#", "--double"}, 0, "2.68\n"},
        {{"format", "2.0000005", "##0.0######"}, 0, "2.0\n"},
        {{"format", "2.0000005", "##0.0######", "--double"}, 0, "2.0000005\n"},
        {{"format", "-0.5", "###.0"}, 0, "-.5\n"},
        {{"format", "0", "###"}, 0, "\n"},
        {{"format", "1e3f", "0.0"}, 0, "1000.0\n"},
        {{"--help"}, 0, ""},
        // Failed calculations (overflow) and usage errors.
        {{"read", "1e400"}, 1, ""},
        {{"fraction", "1e39"}, 1, ""},
        {{}, 2, ""},
        {{"read"}, 2, ""},
        {{"read", "1", "2"}, 2, ""},
        {{"round", "1"}, 2, ""},
        {{"format", "1.5"}, 2, ""},
        {{"format", "abc", "0.0"}, 2, ""},
        {{"format", "0x1A", "0.0"}, 2, ""},
        {{"format", "1e400", "0.0", "--double"}, 2, ""},
        {{"format", "1e39", "0.0"}, 2, ""},
        {{"format", "1", "#,##0"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::string name = "number";
        for (const auto& a : c.args) name += " \"" + a + "\"";
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runNumber(c.args, out, err), c.status) << name;
        if (c.status == 0) {
            if (c.args.front() != "--help") {
                EXPECT_EQ(out.str(), c.out) << name;
            }
            EXPECT_EQ(err.str(), "") << name;
        } else {
            EXPECT_EQ(out.str(), "") << name;
            const std::string reason = err.str();
            EXPECT_FALSE(reason.empty()) << name;
            EXPECT_EQ(reason.find('\n'), reason.size() - 1) << name << ": one line of reason";
        }
    }
}

TEST(NumberCommand, HelpListsTheCalls) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runNumber({"--help"}, out, err), 0);
    for (const char* call : {"read", "fraction", "format", "--double"}) {
        EXPECT_NE(out.str().find(call), std::string::npos) << call;
    }
}

}  // namespace
}  // namespace tavrune::cli
