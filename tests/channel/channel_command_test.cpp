// tavrune-cli channel: JSON, report lines, --save bytes and exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "common/result_file.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_files.h"

namespace tavrune::cli {
namespace {

using tavrune::testing::CliRun;
using tavrune::testing::runCli;

using tavrune::testing::readBytes;

CliRun run(const Args& args) {
    return runCli(runChannel, args);
}

TEST(ChannelCommand, DepthAsJson) {
    const CliRun r = run({"--solve", "depth", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* member :
         {"\"calculator\": \"channel\"", "\"ok\": true", "\"h\": 0.5112311", "\"state\": \"缓流\"",
          "\"valid\": true", "\"Txtdepth\": \"0.5112\"", "\"Lblresult\": \"水深h＝0.5112\"",
          "\"Lblcriticaldepth\": \"渠道临界水深0.325(m)    缓流\\r\\n流速v=0.9923(m/s)\"",
          "\"水深h＝0.5112(m)\""}) {
        SCOPED_TRACE(member);
        EXPECT_NE(r.out.find(member), std::string::npos) << r.out;
    }
}

TEST(ChannelCommand, SaveWritesTheWindowsBytes) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tavrune-channel-" + std::to_string(::getpid()) + ".txt");
    const CliRun r = run({"--solve", "depth", "--save", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = readBytes(file);
    std::filesystem::remove(file);
    EXPECT_EQ(bytes, toGbk("流量Q＝2.7(m^3/s)\r\n底宽b＝4.3(m)\r\n水深h＝0.5112(m)\r\n"
                           "底坡i＝0.002\r\n糙率n=0.025\r\n边坡系数m＝2.0\r\n"));
    // Without --json the report lines come out in UTF-8.
    EXPECT_EQ(r.out,
              "流量Q＝2.7(m^3/s)\n底宽b＝4.3(m)\n水深h＝0.5112(m)\n"
              "底坡i＝0.002\n糙率n=0.025\n边坡系数m＝2.0\n");
}

struct StatusRow {
    const char* name;
    Args args;
    int status;
    const char* err;  // start of standard error
};

TEST(ChannelCommand, ExitStatuses) {
    const StatusRow rows[] = {
        {"default opens with discharge", {}, 0, ""},
        {"implausible roughness",
         {"--solve", "depth", "--roughness", "1.2"},
         1,
         "输入的计算数据有错误或不满足计算要求！"},
        {"overflowing input",
         {"--discharge", "1e400"},
         1,
         "输入的计算数据有错误或不满足计算要求！"},
        {"width step fails",
         {"--solve", "bottom-width", "--discharge", "300", "--depth", "1", "--bed-slope", "0.0005"},
         1,
         "输入的计算数据有错误或不满足计算要求！"},
        {"bad choice word", {"--solve", "speed"}, 2, "channel: "},
        {"unknown option", {"--speed", "1"}, 2, "channel: "},
    };
    for (const StatusRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun r = run(row.args);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(r.err.rfind(row.err, 0), 0u) << r.err;
    }
}

TEST(ChannelCommand, FailedRunReportsWhatWasAssigned) {
    const CliRun r = run({"--json", "--solve", "depth", "--bed-slope", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"ok\": false"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"h\": 0.511"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"report\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"hk\""), std::string::npos) << r.out;
}

// A failure keeps the window's error text and adds a reason for scripts: the
// check the data failed, or the step of the calculation and its value.
TEST(ChannelCommand, FailureCarriesAReason) {
    const struct {
        const char* name;
        Args args;
        const char* reason;
    } rows[] = {
        {"implausible roughness (default: solve discharge)",
         {"--roughness", "1.2"},
         "implausible design: n = 1.2 is not below 1"},
        {"overflowing input", {"--discharge", "1e400"}, "number text beyond the double range"},
        {"zero slope under the depth iteration",
         {"--solve", "depth", "--bed-slope", "0"},
         "division by zero"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Args json = row.args;
        json.push_back("--json");
        const CliRun r = run(json);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(
            r.out.find("\"error\": \"输入的计算数据有错误或不满足计算要求！\", \"reason\": \""),
            std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(row.reason), std::string::npos) << r.out;
        EXPECT_EQ(r.err.rfind("输入的计算数据有错误或不满足计算要求！\nreason: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tavrune::cli
