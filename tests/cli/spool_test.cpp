// The spool that keeps a long work file out of memory: what finish() prints
// and saves from a spool is byte for byte what it prints and saves from the
// same bytes held in memory, and a profile that fails part way prints no
// report and leaves the --save file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/result_file.h"

namespace tavrune::cli {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Spool, KeepsEveryByteInOrderAcrossItsBlocks) {
    Spool spool;
    std::string expected;
    for (int k = 0; k < 30000; ++k) {
        const std::string piece = std::to_string(k) + (k % 7 == 0 ? "\r" : "\r\n");
        spool.stream() << piece;
        expected += piece;
    }
    std::string got;
    spool.read([&](std::string_view piece) {
        EXPECT_LE(piece.size(), std::size_t{1} << 16);
        got += piece;
    });
    EXPECT_EQ(got, expected);
    spool.stream() << "more";  // writing goes on after a read
    std::ostringstream copy;
    spool.copyTo(copy);
    EXPECT_EQ(copy.str(), expected + "more");
}

// File bytes whose lines cross the spool's 64 KiB blocks, with CR LF split
// between two blocks, Chinese (GBK) lines, an empty line and a last line
// without a line end.
std::string longFileBytes() {
    std::string utf8;
    for (int k = 0; k < 5000; ++k) {
        utf8 += k % 100 == 0 ? "水深(m)  " + std::to_string(k) : std::string(k % 37, 'x');
        utf8 += "\r\n";
    }
    utf8.insert((1 << 16) - 1 - 100, "\r\n");  // a line end across the first boundary
    utf8 += "\r\n计算停止";
    return toGbk(utf8);
}

Outcome outcomeWith(const std::string& bytes, bool spooled) {
    Outcome outcome;
    outcome.calculator = "profile";
    outcome.ok = true;
    outcome.values.add("Q", 46.0f);
    if (spooled) {
        outcome.fileSpool = std::make_shared<Spool>();
        outcome.fileSpool->stream() << bytes;
    } else {
        outcome.fileBytes = bytes;
    }
    outcome.extra.add("closing", JsonObject().add("kind", "endDepth"));
    return outcome;
}

TEST(Spool, FinishPrintsAndSavesTheSameAsFromMemory) {
    const std::string bytes = longFileBytes();
    const fs::path folder =
        fs::temp_directory_path() / ("tavrune_spool_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const bool json : {false, true}) {
        std::string printed[2], saved[2];
        for (const bool spooled : {false, true}) {
            const fs::path file = folder / (spooled ? "spooled.txt" : "memory.txt");
            std::vector<std::string> args = {"--save", file.string()};
            if (json) args.push_back("--json");
            std::ostringstream out, err;
            EXPECT_EQ(finish(outcomeWith(bytes, spooled), Options({}, args), out, err), 0);
            printed[spooled] = out.str();
            saved[spooled] = readAll(file);
        }
        EXPECT_EQ(printed[1], printed[0]) << "json " << json;
        EXPECT_EQ(saved[1], saved[0]) << "json " << json;
        EXPECT_EQ(saved[1], bytes);
    }
    fs::remove_all(folder);
}

TEST(Spool, LineEndsAtTheBlockBoundaryPrintAsFromMemory) {
    // The spool hands its bytes on in blocks of 64 KiB. Whole ASCII lines up
    // to the boundary, then a line whose CR LF is split by it, ends right
    // before it, or right after it; then a GBK line, a lone CR and a line
    // longer than a block, or only a last line without a line end.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    const std::string more =
        toGbk("水深(m)") + "\r\nab\rcd\r\n" + std::string(70000, 'w') + "\r\nend";
    for (const std::size_t crAt : {kBlock - 1, kBlock - 2, kBlock}) {
        for (const std::string& after : {more, std::string("tail")}) {
            SCOPED_TRACE(testing::Message() << crAt << " " << after.size());
            std::string bytes;
            while (bytes.size() + 102 < crAt) bytes += std::string(100, 'y') + "\r\n";
            bytes += std::string(crAt - bytes.size(), 'z');
            bytes += "\r\n" + after;
            ASSERT_EQ(bytes[crAt], '\r');
            for (const bool json : {false, true}) {
                std::string printed[2];
                for (const bool spooled : {false, true}) {
                    std::vector<std::string> args;
                    if (json) args.push_back("--json");
                    std::ostringstream out, err;
                    EXPECT_EQ(finish(outcomeWith(bytes, spooled), Options({}, args), out, err), 0);
                    printed[spooled] = out.str();
                }
                EXPECT_EQ(printed[1], printed[0]) << "json " << json;
                if (!json) {
                    const std::string expected =
                        after == more ? "zzz\n水深(m)\nab\rcd\nwww" : "zzz\ntail";
                    EXPECT_NE(printed[1].find(expected), std::string::npos);
                }
            }
        }
    }
}

TEST(ProfileCommandStream, FailurePartWayPrintsNothingAndKeepsTheSaveFile) {
    // A step of 1e-6 cm cannot change a depth of 3.6 m: the table fails after
    // its first row, once its lines have gone to the spool.
    const fs::path file =
        fs::temp_directory_path() / ("tavrune_spool_keep_" + std::to_string(::getpid()));
    { std::ofstream(file, std::ios::binary) << "earlier result"; }
    for (const bool json : {false, true}) {
        Args args = {"--depth-step", "0.000001", "--save", file.string()};
        if (json) args.push_back("--json");
        std::ostringstream out, err;
        EXPECT_EQ(runProfile(args, out, err), 1) << "json " << json;
        if (json) {
            EXPECT_EQ(out.str().find("\"report\""), std::string::npos);
            EXPECT_NE(out.str().find("\"ok\": false"), std::string::npos);
        } else {
            EXPECT_EQ(out.str(), "");
        }
        EXPECT_EQ(readAll(file), "earlier result") << "json " << json;
    }
    fs::remove(file);
}

}  // namespace
}  // namespace tavrune::cli
