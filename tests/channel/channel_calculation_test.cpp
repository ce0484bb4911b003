// The Calculate steps of 渠道设计 over field texts: captions, the text written
// back, the plausibility verdict, partial values after a failure, and the six
// report lines in GBK with CR LF.
#include "channel/channel_calculation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/calculation_error.h"
#include "common/result_file.h"
#include "tests/support/result_labels.h"

namespace tavrune::channel {
namespace {

ChannelInputs textsWith(std::string ChannelInputs::*field, std::string text) {
    ChannelInputs texts;
    texts.*field = std::move(text);
    return texts;
}

struct CalculateRow {
    const char* name;
    ChannelInputs texts;
    SolveFor option;
    const char* solvedText;  // "" when nothing is solved
    const char* resultCaption;
    const char* criticalCaption;
    bool valid;
};

const CalculateRow kRows[] = {
    {"depth",
     {},
     SolveFor::Depth,
     "0.5112",
     "水深h＝0.5112",
     "渠道临界水深0.325(m)    缓流\r\n流速v=0.9923(m/s)",
     true},
    {"discharge",
     {},
     SolveFor::Discharge,
     "2.698",
     "流量Q＝2.698",
     "渠道临界水深0.325(m)    缓流\r\n流速v=0.992(m/s)",
     true},
    {"bed slope",
     {},
     SolveFor::BedSlope,
     "0.002003",
     "底坡i＝0.002003",
     "渠道临界水深0.325(m)    缓流\r\n流速v=0.9928(m/s)",
     true},
    {"roughness",
     {},
     SolveFor::Roughness,
     "0.02498",
     "糙率n＝0.02498",
     "渠道临界水深0.325(m)    缓流\r\n流速v=0.9928(m/s)",
     true},
    {"bottom width",
     {},
     SolveFor::BottomWidth,
     "4.304",
     "底宽b＝4.304",
     "渠道临界水深0.325(m)    缓流\r\n流速v=0.9921(m/s)",
     true},
    {"none", {}, SolveFor::None, "", "", "渠道临界水深0.325(m)    缓流\r\n流速v=0.9928(m/s)", true},
    {"steep depth", textsWith(&ChannelInputs::bedSlope, "0.02"), SolveFor::Depth, "0.2625",
     "水深h＝0.2625", "渠道临界水深＝0.325(m)    急流\r\n流速v＝2.1319(m/s)", true},
    {"slope typed as 1/500", textsWith(&ChannelInputs::bedSlope, "1/500"), SolveFor::Depth,
     "0.5112", "水深h＝0.5112", "渠道临界水深0.325(m)    缓流\r\n流速v=0.9923(m/s)", true},
    {"rectangular depth", textsWith(&ChannelInputs::sideSlope, "0"), SolveFor::Depth, "0.5877",
     "水深h＝0.5877", "渠道临界水深0.343(m)    缓流\r\n流速v=1.0684(m/s)", true},
    {"roughness 1.2 computes but is implausible", textsWith(&ChannelInputs::roughness, "1.2"),
     SolveFor::Depth, "3.7472", "水深h＝3.7472",
     "渠道临界水深0.325(m)    缓流\r\n流速v=0.0611(m/s)", false},
    {"text that is no number reads as 0", textsWith(&ChannelInputs::bottomWidth, "abc"),
     SolveFor::None, "", "", "渠道临界水深＝0.821(m)    急流\r\n流速v＝5.17(m/s)", false},
};

TEST(ChannelCalculation, CaptionsFieldTextAndVerdict) {
    for (const CalculateRow& row : kRows) {
        SCOPED_TRACE(row.name);
        UniformFlowCase values;
        ChannelView run;
        ASSERT_NO_THROW(calculateChannel(row.texts, row.option, values, run));
        EXPECT_EQ(run.solvedText.value_or(""), row.solvedText);
        EXPECT_EQ(run.resultCaption.value_or(""), row.resultCaption);
        EXPECT_TRUE(run.criticalDepthShown);
        EXPECT_EQ(run.criticalDepthCaption.value_or(""), row.criticalCaption);
        EXPECT_EQ(run.valid, row.valid);
    }
}

TEST(ChannelCalculation, CriticalStateCaption) {
    EXPECT_EQ(criticalDepthCaption(0.325f, 0.9923f, FlowState::Critical),
              "渠道临界水深0.325(m)    临界流\r\n流速v=0.9923(m/s)");
}

TEST(ChannelCalculation, SolvedSlopeIsKeptAsItsFormattedText) {
    UniformFlowCase values;
    ChannelView run;
    calculateChannel({}, SolveFor::BedSlope, values, run);
    EXPECT_EQ(values.i, 0.002003f);  // not the unrounded 0.0020031752
    EXPECT_EQ(values.Q, 2.7f);
    EXPECT_EQ(values.h, 0.511f);
}

TEST(ChannelCalculation, FieldsOfTheSolvedQuantityAreReadThenReplaced) {
    ChannelInputs texts;
    texts.depth = "99";
    UniformFlowCase values;
    ChannelView run;
    calculateChannel(texts, SolveFor::Depth, values, run);
    EXPECT_EQ(run.solvedText, "0.5112");
    EXPECT_EQ(values.h, 0.5112311244f);
}

struct FailureRow {
    const char* name;
    ChannelInputs texts;
    SolveFor option;
    UniformFlowCase valuesAfter;  // what was assigned before the failure
    bool resultShown;
    bool criticalShown;
};

const FailureRow kFailures[] = {
    // Fields are read b, h, m, n, Q, then i: an overflow in the depth field
    // leaves b assigned and the rest as they were (0).
    {"overflow in the depth field",
     textsWith(&ChannelInputs::depth, "1e400"),
     SolveFor::Discharge,
     {0.0f, 4.3f, 0.0f, 0.0f, 0.0f, 0.0f},
     false,
     false},
    {"beyond the single range",
     textsWith(&ChannelInputs::flow, "1e39"),
     SolveFor::Depth,
     {0.0f, 4.3f, 0.511f, 0.0f, 0.025f, 2.0f},
     false,
     false},
    {"zero slope in depth mode",
     textsWith(&ChannelInputs::bedSlope, "0"),
     SolveFor::Depth,
     {2.7f, 4.3f, 0.511f, 0.0f, 0.025f, 2.0f},
     false,
     false},
    {"width step to a negative width",
     [] {
         ChannelInputs t;
         t.flow = "300";
         t.depth = "1";
         t.bedSlope = "0.0005";
         return t;
     }(),
     SolveFor::BottomWidth,
     {300.0f, 4.3f, 1.0f, 0.0005f, 0.025f, 2.0f},
     false,
     false},
    // The depth is solved and shown, hk too; the velocity then divides by zero.
    {"velocity fails after hk",
     [] {
         ChannelInputs t;
         t.depth = "0";
         return t;
     }(),
     SolveFor::Roughness,
     {2.7f, 4.3f, 0.0f, 0.002f, 0.025f, 2.0f},
     true,
     true},
};

TEST(ChannelCalculation, FailureKeepsWhatWasAssigned) {
    for (const FailureRow& row : kFailures) {
        SCOPED_TRACE(row.name);
        UniformFlowCase values;
        ChannelView run;
        EXPECT_THROW(calculateChannel(row.texts, row.option, values, run), CalculationError);
        if (!row.resultShown) {
            EXPECT_EQ(values.Q, row.valuesAfter.Q);
            EXPECT_EQ(values.n, row.valuesAfter.n);
        }
        EXPECT_EQ(values.b, row.valuesAfter.b);
        EXPECT_EQ(values.h, row.valuesAfter.h);
        EXPECT_EQ(values.i, row.valuesAfter.i);
        EXPECT_EQ(values.m, row.valuesAfter.m);
        EXPECT_EQ(run.resultCaption.has_value(), row.resultShown);
        EXPECT_EQ(run.criticalDepthShown, row.criticalShown);
        EXPECT_FALSE(run.criticalDepthCaption.has_value());
        EXPECT_FALSE(run.valid.has_value());
    }
}

TEST(ChannelCalculation, ReportOfTheDepthCaseInGbkWithCrLf) {
    UniformFlowCase values;
    ChannelView run;
    calculateChannel({}, SolveFor::Depth, values, run);
    std::ostringstream bytes;
    ResultFileWriter writer(bytes);
    writeChannelReport(writer, values);
    writer.close();
    EXPECT_EQ(bytes.str(), toGbk("流量Q＝2.7(m^3/s)\r\n"
                                 "底宽b＝4.3(m)\r\n"
                                 "水深h＝0.5112(m)\r\n"
                                 "底坡i＝0.002\r\n"
                                 "糙率n=0.025\r\n"
                                 "边坡系数m＝2.0\r\n"));
    // The full-width sign is the two GBK bytes A3 BD; line 5 has an ASCII "=".
    EXPECT_NE(bytes.str().find("\xC1\xF7\xC1\xBF"
                               "Q\xA3\xBD"
                               "2.7(m^3/s)\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.str().find("n=0.025\r\n"), std::string::npos);
}

// The result labels as the window applies them and tavrune-cli writes them,
// also after a failure: what the run reached is shown, the rest not listed.
TEST(ChannelCalculation, ResultLabelsShowWhatTheRunReached) {
    const char* const kDepthCritical = "渠道临界水深0.325(m)    缓流\r\n流速v=0.9923(m/s)";
    const struct {
        const char* name;
        ChannelInputs texts;
        SolveFor option;
        std::vector<std::string> labels;
    } rows[] = {
        {"depth solved",
         {},
         SolveFor::Depth,
         {"Lblresult=水深h＝0.5112", std::string("Lblcriticaldepth=") + kDepthCritical}},
        {"nothing to solve: Lblresult keeps its design caption",
         {},
         SolveFor::None,
         {"Lblresult=result",
          "Lblcriticaldepth=渠道临界水深0.325(m)    缓流\r\n流速v=0.9928(m/s)"}},
        {"implausible but computed",
         textsWith(&ChannelInputs::roughness, "1.2"),
         SolveFor::Depth,
         {"Lblresult=水深h＝3.7472",
          "Lblcriticaldepth=渠道临界水深0.325(m)    缓流\r\n流速v=0.0611(m/s)"}},
        {"failure before the solve", textsWith(&ChannelInputs::bedSlope, "0"), SolveFor::Depth, {}},
        {"failure reading a field, nothing to solve",
         textsWith(&ChannelInputs::flow, "1e400"),
         SolveFor::None,
         {"Lblresult=result"}},
        // hk is shown; its caption waits for v, which divides by zero.
        {"failure after hk",
         textsWith(&ChannelInputs::depth, "0"),
         SolveFor::Roughness,
         {"Lblresult=糙率n＝0.0", "Lblcriticaldepth="}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UniformFlowCase values;
        ChannelView view;
        bool succeeded = true;
        try {
            calculateChannel(row.texts, row.option, values, view);
        } catch (const CalculationError&) {
            succeeded = false;
        }
        EXPECT_EQ(testing::describeLabels(view.resultLabels(succeeded)), row.labels);
    }
}

}  // namespace
}  // namespace tavrune::channel
