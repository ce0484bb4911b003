// tavrune-cli basin: report lines, the JSON document with its prompts, the
// answers given by --sill-height, and --save byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "common/result_file.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_files.h"

namespace tavrune::cli {
namespace {

using tavrune::testing::CliRun;
using tavrune::testing::runCli;

using tavrune::testing::readBytes;

CliRun basin(std::vector<std::string> args) {
    args.push_back("--params");
    args.push_back(TAVRUNE_SHIPPED_TABLES);
    return runCli(runBasin, args);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> outParts;  // each must appear in standard output
};

TEST(BasinCli, Runs) {
    const CliCase cases[] = {
        {"excavated default", {}, 0, {"消力池池深=1.688(m)\n消力池hc'＝0.719(m)\n", "\n输出2\n"}},
        {"sill default", {"--type", "sill"}, 0, {"消力池坎高=2.594(m)\n", "下游流速系数0.9\n"}},
        {"combined, question cancelled",
         {"--type", "combined", "--json"},
         0,
         {R"j("prompts": ["如果下游按淹没度为1.05的淹没出流计算\r\n请按“取消”按钮。\r\n)j"
          R"j(否则请输入新坎高值，建议坎高c＝0.77m～2.321m\r\n新坎高c＝"])j",
          R"j("Lbloutput": "消力池池深=0.547(m)\r\n消力池坎高＝2.077(m)")j", R"j("ok": true)j"}},
        {"combined, repeated question answered",
         {"--type", "combined", "--tailwater-depth", "5", "--sill-height", "3", "--sill-height",
          "2", "--json"},
         0,
         {R"j("sillHeight": 2})j", R"j(新坎高值c＝", "消力坎高c＝3.0m，)j", R"j(新坎高值c＝"])j"}},
        {"combined, answers run out",
         {"--type", "combined", "--tailwater-depth", "5", "--sill-height", "3", "--json"},
         1,
         {R"j("ok": false)j", R"j("error": "输入的计算数据有错误或不满足计算要求！")j",
          R"j("labels": {})j", R"j(新坎高值c＝"])j"}},
        {"φ = 1", {"--velocity-coefficient", "1"}, 1, {}},
        {"submerged jump",
         {"--tailwater-depth", "6", "--type", "sill"},
         0,
         {"下游产生淹没水跃，不须修建消能设施！\n输出1\n输出2\n"}},
        {"bad type word", {"--type", "pool"}, 2, {}},
        // An answer of any length is a number or the error path (30000 ones
        // overflowed the stack of a recursive pattern match).
        {"combined, 30000 ones answered",
         {"--type", "combined", "--sill-height", std::string(30000, '1')},
         1,
         {}},
        {"combined, 30000 zeros before the answer",
         {"--type", "combined", "--sill-height", std::string(30000, '0') + "2", "--json"},
         0,
         {R"j("sillHeight": 2})j"}},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = basin(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& part : c.outParts) {
            EXPECT_TRUE(contains(run.out, part)) << part << "\n in \n" << run.out;
        }
        if (c.status == 1) {
            EXPECT_TRUE(contains(run.err, "输入的计算数据有错误或不满足计算要求！"));
        }
    }
}

TEST(BasinCli, SaveWritesTheWindowsFileBytes) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "tavrune-basin-cli-save.txt";
    const CliRun run = basin({"--type", "sill", "--save", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = readBytes(file);
    std::filesystem::remove(file);
    EXPECT_EQ(bytes, toGbk("流量Q＝11.3(m^3/s)\r\n渠道底宽b＝1.0(m)\r\n下游水深ht＝4.0(m)\r\n"
                           "总能量E0＝13.0(m)\r\n流速系数φ＝0.95\r\n淹没系数σj＝1.05\r\n"
                           "消力池坎高=2.594(m)\r\n"
                           "消力池hc'=1.242(m)\r\n消力池hc”=4.002(m)\r\n消力池H01=3.33(m)\r\n"
                           "消力池L=24.2(m)\r\n"
                           "消力坎下游是远离式水跃，需要建消能设施！\r\n下游总水头E0＝5.924(m)\r\n"
                           "下游流速系数0.9\r\n"));
    // GBK without a byte-order mark: the first bytes are 流 in GBK.
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(0)), 0xC1u);
}

}  // namespace
}  // namespace tavrune::cli
