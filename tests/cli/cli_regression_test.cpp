// Command lines that once crashed, printed invalid JSON or gave wrong last
// digits, each run in-process as it was reported.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/cli/json_check.h"
#include "tests/support/cli_run.h"

namespace tavrune::cli {
namespace {

using tavrune::testing::CliCommand;
using tavrune::testing::CliRun;
using tavrune::testing::runCli;

using tavrune::testing::isValidUtf8;
using tavrune::testing::JsonReader;
using tavrune::testing::JsonValue;

CliRun run(CliCommand command, Args args) {
    args.push_back("--params");
    args.push_back(TAVRUNE_SHIPPED_TABLES);
    return runCli(command, args);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A field text that is not UTF-8 is echoed with U+FFFD in its place, so the
// document stays valid; the calculation reads the text as it always did
// ("6\xc3" reads as 6).
TEST(CliRegression, FieldTextThatIsNotUtf8GivesValidJson) {
    const struct {
        const char* name;
        int (*command)(const Args&, std::ostream&, std::ostream&);
        Args args;
        const char* field;
        const char* echoed;
    } cases[] = {
        {"jump",
         runJump,
         {"--section", "rectangular", "--discharge", "6\xc3", "--json"},
         "\"Txtflow\": \"6\xEF\xBF\xBD\"",
         "\"ok\": true"},
        {"channel, bytes never in UTF-8",
         runChannel,
         {"--side-slope", "\xff\xfe", "--json"},
         "\"Txtsideslope\": \"\xEF\xBF\xBD\xEF\xBF\xBD\"",
         "\"calculator\": \"channel\""},
        {"gate, a surrogate",
         runGate,
         {"--gate", "flat", "--head", "5\xed\xa0\x80", "--json"},
         "\"5\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         "\"ok\": true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.command, c.args);
        EXPECT_TRUE(isValidUtf8(r.out));
        const auto document = JsonReader::parse(r.out);
        ASSERT_TRUE(document.has_value()) << r.out;
        EXPECT_TRUE(contains(r.out, c.field)) << r.out;
        EXPECT_TRUE(contains(r.out, c.echoed)) << r.out;
    }
    // The calculation read "6\xc3" as 6, the same as "6".
    const CliRun bad = run(runJump, {"--section", "rectangular", "--discharge", "6\xc3"});
    const CliRun plain = run(runJump, {"--section", "rectangular", "--discharge", "6"});
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(bad.out, plain.out);
}

// Δs_last of a profile stopped by its flow length is a double (not stored as
// single), in the list line and in closing.segment; at 100 000 m and beyond
// the single showed in the last digits (-103234.50).
TEST(CliRegression, ProfileClosingSegmentKeepsItsDoubleDigits) {
    const Args args = {"--bed-slope",   "1.53e-05", "--start-depth", "6.61",
                       "--flow-length", "774893.7", "--depth-step",  "46.8"};
    const CliRun text = run(runProfile, args);
    ASSERT_EQ(text.status, 0) << text.err;
    Args json = args;
    json.push_back("--json");
    const CliRun r = run(runProfile, json);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto document = JsonReader::parse(r.out);
    ASSERT_TRUE(document.has_value());
    const JsonValue* closing = document->member("closing");
    ASSERT_NE(closing, nullptr);
    ASSERT_NE(closing->member("segment"), nullptr);
    EXPECT_EQ(closing->member("kind")->text, "flowLength");
    // The exact value, written as a double (a single wrote -103234.47 too,
    // but the list's pattern then rounded its 7 digits to -103234.50).
    EXPECT_EQ(closing->member("segment")->number, -103234.46875);
    EXPECT_TRUE(contains(r.out, "\"segment\": -103234.46875")) << r.out.substr(0, 300);
    const JsonValue* list = document->member("list");
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->items.empty());
    EXPECT_TRUE(contains(list->items.back().text, "-103234.47")) << list->items.back().text;
}

// The gate's μ uses e/H as the stored single, as ε does.
TEST(CliRegression, GateCoefficientUsesTheStoredRelativeOpening) {
    const CliRun r = run(runGate, {"--gate", "flat", "--head", "1.599723", "--bay-width", "1.8",
                                   "--tailwater-depth", "4.33691", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "0.48998094")) << r.out;
    EXPECT_FALSE(contains(r.out, "0.48998097")) << r.out;
}

// A bed slope whose tail after "/" is beyond the double range takes the error
// path at Calculate, as a whole text beyond the range does.
TEST(CliRegression, BedSlopeTailBeyondTheDoubleRangeFails) {
    for (const auto command : {runProfile, runChannel}) {
        const CliRun r = run(command, {"--bed-slope", "0.002/1e999"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(run(command, {"--bed-slope", "0.002/1"}).status, 0);
    }
}

}  // namespace
}  // namespace tavrune::cli
