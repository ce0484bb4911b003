// The window's Calculate and Save without the window: input checks in single
// precision, the verdicts and headlines of the three types, the nine saved lines.
#include "basin/basin_calculation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calculation_error.h"
#include "common/result_file.h"
#include "tests/support/result_labels.h"
#include "tests/support/test_files.h"

namespace tavrune::basin {
namespace {

using tavrune::testing::writtenBytes;

const SillHeightQuestion kCancel = [](const std::string&, const std::string&) {
    return std::string();
};

BasinView run(const BasinInputs& fields, BasinType type, BasinValues& values,
              const SillHeightQuestion& ask = kCancel) {
    BasinView view;
    calculateBasin(fields, type, TAVRUNE_SHIPPED_TABLES, ask, values, view);
    return view;
}

struct InputCase {
    const char* name;
    BasinInputs fields;
    bool usable;
};

BasinInputs with(std::string BasinInputs::*field, std::string text) {
    BasinInputs fields;
    fields.*field = std::move(text);
    return fields;
}

TEST(BasinCalculation, InputChecksInSinglePrecision) {
    using F = BasinInputs;
    const InputCase cases[] = {
        {"defaults", F{}, true},
        {"φ = 1 rejected", with(&F::velocityCoefficient, "1"), false},
        {"φ = 0.999 accepted", with(&F::velocityCoefficient, "0.999"), true},
        {"φ = 0 rejected", with(&F::velocityCoefficient, "0"), false},
        {"σj = 1.05 accepted", with(&F::submerge, "1.05"), true},
        {"σj = 1.1 accepted", with(&F::submerge, "1.1"), true},
        {"σj = 1.04 rejected", with(&F::submerge, "1.04"), false},
        {"σj = 1.11 rejected", with(&F::submerge, "1.11"), false},
        {"Q = 0 rejected", with(&F::flow, "0"), false},
        {"b negative rejected", with(&F::bottomWidth, "-1"), false},
        {"ht empty rejected", with(&F::tailwaterDepth, ""), false},
        {"E0 letters rejected", with(&F::energy, "abc"), false},
        {"Q beyond the double range", with(&F::flow, "1e400"), false},
        {"Q beyond the single range", with(&F::flow, "1e39"), false},
        {"E0 below the minimum specific energy", with(&F::energy, "3"), false},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        BasinValues values;
        if (c.usable) {
            EXPECT_NO_THROW(run(c.fields, BasinType::Excavated, values));
        } else {
            EXPECT_THROW(run(c.fields, BasinType::Excavated, values), CalculationError);
        }
    }
}

TEST(BasinCalculation, ValuesReadBeforeAFailureStay) {
    BasinValues values;
    BasinInputs fields;
    fields.bottomWidth = "2";
    fields.velocityCoefficient = "1";
    EXPECT_THROW(run(fields, BasinType::Excavated, values), CalculationError);
    EXPECT_EQ(values.problem.bottomWidth, 2.0f);
    EXPECT_EQ(values.problem.velocityCoefficient, 1.0f);
    EXPECT_EQ(values.problem.jumpSubmergence, 1.05f);
}

struct OverflowCase {
    const char* name;
    std::string BasinInputs::*field;
    const char* text;  // overflows the double or the single range
    int assigned;      // how many values the window order b, Q, φ, E0, ht, σj read first
};

TEST(BasinCalculation, FieldsAreReadInTheWindowsOrder) {
    using F = BasinInputs;
    const OverflowCase cases[] = {
        {"b overflows first", &F::bottomWidth, "1e400", 0},
        {"Q after b", &F::flow, "1e400", 1},
        {"φ after Q", &F::velocityCoefficient, "1e400", 2},
        {"E0 after φ", &F::energy, "1e400", 3},
        {"ht after E0", &F::tailwaterDepth, "1e400", 4},
        {"σj last, beyond the single range", &F::submerge, "1e39", 5},
    };
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        BasinInputs fields;
        fields.bottomWidth = "2";
        fields.*c.field = c.text;
        BasinValues values;
        EXPECT_THROW(run(fields, BasinType::Excavated, values), CalculationError);
        const BasinProblem& p = values.problem;
        const float read[] = {p.bottomWidth, p.discharge,      p.velocityCoefficient,
                              p.totalHead,   p.tailwaterDepth, p.jumpSubmergence};
        const float typed[] = {2.0f, 11.3f, 0.95f, 13.0f, 4.0f, 1.05f};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(read[k], k < c.assigned ? typed[k] : 0.0f) << "value " << k;
        }
    }
}

struct OutcomeCase {
    const char* name;
    BasinType type;
    const char* tailwater;
    const char* output;
    bool message;
    bool downstream;
};

TEST(BasinCalculation, HeadlinesByType) {
    const OutcomeCase cases[] = {
        {"excavated", BasinType::Excavated, "4", "消力池池深=1.688(m)", true, false},
        {"sill, free flow", BasinType::Sill, "4", "消力池坎高=2.594(m)", true, true},
        {"combined, cancelled", BasinType::Combined, "4",
         "消力池池深=0.547(m)\r\n消力池坎高＝2.077(m)", true, false},
        {"combined, supercritical tail water", BasinType::Combined, "2",
         "下游为急流，无法形成淹没出流！", false, false},
        {"excavated, submerged jump", BasinType::Excavated, "6",
         "下游产生淹没水跃，不须修建消能设施！", false, false},
        {"sill, submerged jump", BasinType::Sill, "6", "下游产生淹没水跃，不须修建消能设施！",
         false, false},
        {"combined, submerged jump", BasinType::Combined, "6",
         "下游产生淹没水跃，不须修建消能设施！", false, false},
        {"no type, submerged jump", BasinType::None, "6", "下游产生淹没水跃，不须修建消能设施！",
         false, false},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        BasinInputs fields;
        fields.tailwaterDepth = c.tailwater;
        BasinValues values;
        int asked = 0;
        const BasinView outcome =
            run(fields, c.type, values, [&](const std::string&, const std::string&) {
                ++asked;
                return std::string();
            });
        ASSERT_TRUE(outcome.output);
        EXPECT_EQ(*outcome.output, c.output);
        EXPECT_EQ(outcome.message.has_value(), c.message);
        EXPECT_EQ(outcome.downstream.has_value(), c.downstream);
        EXPECT_EQ(asked, c.type == BasinType::Combined && c.message ? 1 : 0);
    }
}

TEST(BasinCalculation, NoTypeChangesNoCaption) {
    BasinValues values;
    const BasinView outcome = run(BasinInputs{}, BasinType::None, values);
    EXPECT_FALSE(outcome.output);
    EXPECT_FALSE(outcome.message);
    EXPECT_FALSE(outcome.downstream);
    EXPECT_EQ(values.problem.unitDischarge, 11.3f);
}

TEST(BasinCalculation, CombinedGiveUpClearsTheFlag) {
    BasinValues values;
    EXPECT_THROW(run(BasinInputs{}, BasinType::Combined, values,
                     [](const std::string&, const std::string&) { return std::string("10"); }),
                 CalculationError);
    EXPECT_FALSE(values.combinedSolved);
    run(BasinInputs{}, BasinType::Combined, values);
    EXPECT_TRUE(values.combinedSolved);
}

TEST(BasinCalculation, MissingTableFailsOnlyWhereItIsRead) {
    const std::filesystem::path nowhere =
        std::filesystem::temp_directory_path() / "tavrune-no-such";
    BasinValues values;
    BasinView view;
    EXPECT_NO_THROW(calculateBasin(BasinInputs{}, BasinType::Sill, nowhere, kCancel, values, view));
    BasinInputs drowned;
    drowned.tailwaterDepth = "5";
    EXPECT_THROW(calculateBasin(drowned, BasinType::Sill, nowhere, kCancel, values, view),
                 CalculationError);
    EXPECT_THROW(calculateBasin(BasinInputs{}, BasinType::Combined, nowhere, kCancel, values, view),
                 CalculationError);
}

std::string report(const BasinValues& values, const BasinCaptions& captions) {
    return fromGbk(writtenBytes(
        [&](ResultFileWriter& writer) { writeBasinReport(writer, values, captions); }));
}

TEST(BasinCalculation, SavedLinesOfTheExcavatedDefault) {
    BasinValues values;
    BasinCaptions captions;
    applyOutcome(run(BasinInputs{}, BasinType::Excavated, values), captions);
    EXPECT_EQ(report(values, captions),
              "流量Q＝11.3(m^3/s)\r\n"
              "渠道底宽b＝1.0(m)\r\n"
              "下游水深ht＝4.0(m)\r\n"
              "总能量E0＝13.0(m)\r\n"
              "流速系数φ＝0.95\r\n"
              "淹没系数σj＝1.05\r\n"
              "消力池池深=1.688(m)\r\n"
              "消力池hc'＝0.719(m)\r\n消力池hc”＝5.672(m)\r\n消力池△Z＝0.268(m)\r\n"
              "消力池L＝25.634(m)\r\n"
              "输出2\r\n");
}

TEST(BasinCalculation, SavedLinesOfTheSillDefault) {
    BasinValues values;
    BasinCaptions captions;
    applyOutcome(run(BasinInputs{}, BasinType::Sill, values), captions);
    EXPECT_EQ(report(values, captions),
              "流量Q＝11.3(m^3/s)\r\n渠道底宽b＝1.0(m)\r\n下游水深ht＝4.0(m)\r\n"
              "总能量E0＝13.0(m)\r\n流速系数φ＝0.95\r\n淹没系数σj＝1.05\r\n"
              "消力池坎高=2.594(m)\r\n"
              "消力池hc'=1.242(m)\r\n消力池hc”=4.002(m)\r\n消力池H01=3.33(m)\r\n"
              "消力池L=24.2(m)\r\n"
              "消力坎下游是远离式水跃，需要建消能设施！\r\n下游总水头E0＝5.924(m)\r\n"
              "下游流速系数0.9\r\n");
}

TEST(BasinCalculation, SubmergedJumpSavesTheUntouchedCaptions) {
    BasinValues values;
    BasinCaptions captions;
    BasinInputs fields;
    fields.tailwaterDepth = "6";
    applyOutcome(run(fields, BasinType::Excavated, values), captions);
    const std::string text = report(values, captions);
    EXPECT_NE(text.find("下游水深ht＝6.0(m)\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.find("下游产生")),
              "下游产生淹没水跃，不须修建消能设施！\r\n输出1\r\n输出2\r\n");
}

// The three result labels after a run: the headline always, the details and
// the downstream lines when this run set them (else not listed: they keep
// what they showed); all hidden after a failure.
TEST(BasinCalculation, ResultLabelsFollowTheRun) {
    const struct {
        const char* name;
        BasinType type;
        const char* tailwater;
        bool message;
        bool downstream;
    } rows[] = {
        {"excavated", BasinType::Excavated, "4", true, false},
        {"sill, free flow", BasinType::Sill, "4", true, true},
        {"submerged jump", BasinType::Sill, "6", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BasinInputs fields;
        fields.tailwaterDepth = row.tailwater;
        BasinValues values;
        const BasinView view = run(fields, row.type, values);
        ASSERT_EQ(view.message.has_value(), row.message);
        ASSERT_EQ(view.downstream.has_value(), row.downstream);
        std::vector<std::string> expected{"Lbloutput=" + *view.output};
        if (row.message) expected.push_back("Lblmessage=" + *view.message);
        if (row.downstream) expected.push_back("Lbldownstream=" + *view.downstream);
        EXPECT_EQ(testing::describeLabels(view.resultLabels(true)), expected);
    }

    BasinValues values;
    const BasinView none = run(BasinInputs{}, BasinType::None, values);
    EXPECT_EQ(testing::describeLabels(none.resultLabels(true)),
              std::vector<std::string>{"Lbloutput=输出"});
    BasinInputs unusable;
    unusable.velocityCoefficient = "1";
    BasinView failed;
    EXPECT_THROW(calculateBasin(unusable, BasinType::Excavated, TAVRUNE_SHIPPED_TABLES, kCancel,
                                values, failed),
                 CalculationError);
    EXPECT_EQ(testing::describeLabels(failed.resultLabels(false)),
              (std::vector<std::string>{"Lbloutput hidden", "Lblmessage hidden",
                                        "Lbldownstream hidden"}));
}

}  // namespace
}  // namespace tavrune::basin
