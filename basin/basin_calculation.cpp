#include "basin/basin_calculation.h"

#include "common/calculation_error.h"
#include "common/messages.h"
#include "common/number_text.h"
#include "common/result_file.h"

namespace tavrune::basin {

BasinOutcome calculateBasin(const BasinFieldTexts& fields, BasinType type,
                            const std::filesystem::path& parameterFolder,
                            const SillHeightQuestion& askSillHeight, BasinValues& values) {
    BasinProblem& p = values.problem;
    p.bottomWidth = toSingle(readNumber(fields.bottomWidth));
    p.discharge = toSingle(readNumber(fields.flow));
    p.velocityCoefficient = toSingle(readNumber(fields.velocityCoefficient));
    p.totalHead = toSingle(readNumber(fields.energy));
    p.tailwaterDepth = toSingle(readNumber(fields.tailwaterDepth));
    p.jumpSubmergence = toSingle(readNumber(fields.submerge));

    // Usable data, compared in single precision: 1, 1.05 and 1.1 as floats.
    const bool usable = p.discharge > 0 && p.bottomWidth > 0 && p.velocityCoefficient > 0 &&
                        p.velocityCoefficient < 1.0f && p.jumpSubmergence >= 1.05f &&
                        p.jumpSubmergence <= 1.1f && p.totalHead > 0 && p.tailwaterDepth > 0;
    require(usable);

    p.unitDischarge = toSingle(static_cast<double>(p.discharge) / p.bottomWidth);

    const double contracted = contractedDepth(p, p.totalHead);
    const float conjugate = conjugateDepth(p, contracted);

    BasinOutcome outcome;
    if (conjugate <= p.tailwaterDepth) {
        outcome.output = "下游产生淹没水跃，不须修建消能设施！";
        return outcome;
    }
    const auto loadTable = [&parameterFolder] { return loadSubmergenceTable(parameterFolder); };
    switch (type) {
        case BasinType::Sill: {
            const SillBasin sill = designSillBasin(p, contracted, conjugate, loadTable);
            outcome.message = sill.details;
            if (sill.freeFlow) outcome.downstream = sill.downstream;
            outcome.output = "消力池坎高=" + formatNumber(sill.sillHeight, "##0.000") + "(m)";
            outcome.sillHeight = sill.sillHeight;
            break;
        }
        case BasinType::Excavated: {
            const std::optional<ExcavatedBasin> basin = designExcavatedBasin(p);
            // A search that gives up has no depth to show.
            if (!basin) fail();
            outcome.message = basin->details;
            outcome.output = "消力池池深=" + formatNumber(basin->depth, "##0.000") + "(m)";
            outcome.basinDepth = basin->depth;
            break;
        }
        case BasinType::Combined: {
            const float critical = toSingle(criticalDepth(p));
            if (critical > p.tailwaterDepth) {
                outcome.output = "下游为急流，无法形成淹没出流！";
                break;
            }
            values.combinedSolved = true;
            const CombinedBasin basin = designCombinedBasin(p, loadTable, askSillHeight);
            values.combinedSolved = basin.solved;
            if (!values.combinedSolved) fail();
            outcome.message = basin.details;
            outcome.output = "消力池池深=" + formatNumber(basin.depth, "##0.000") + "(m)" +
                             std::string(kLineBreak) + "消力池坎高＝" +
                             formatNumber(basin.sillHeight, "##0.000") + "(m)";
            outcome.basinDepth = basin.depth;
            outcome.sillHeight = basin.sillHeight;
            break;
        }
        case BasinType::None:
            break;
    }
    return outcome;
}

void applyOutcome(const BasinOutcome& outcome, BasinCaptions& captions) {
    if (outcome.output) captions.output = *outcome.output;
    if (outcome.message) captions.message = *outcome.message;
    if (outcome.downstream) captions.downstream = *outcome.downstream;
}

void writeBasinReport(ResultFileWriter& writer, const BasinValues& values,
                      const BasinCaptions& captions) {
    const BasinProblem& p = values.problem;
    writer.line("流量Q＝", formatNumber(p.discharge, "####0.0####"), "(m^3/s)");
    writer.line("渠道底宽b＝", formatNumber(p.bottomWidth, "###0.0##"), "(m)");
    writer.line("下游水深ht＝", formatNumber(p.tailwaterDepth, "##0.0###"), "(m)");
    writer.line("总能量E0＝", formatNumber(p.totalHead, "####0.0###"), "(m)");
    writer.line("流速系数φ＝", formatNumber(p.velocityCoefficient, "0.0###"));
    writer.line("淹没系数σj＝", formatNumber(p.jumpSubmergence, "##0.0###"));
    writer.line(captions.output);
    writer.line(captions.message);
    writer.line(captions.downstream);
}

}  // namespace tavrune::basin
