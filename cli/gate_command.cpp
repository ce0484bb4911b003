// tavrune-cli gate: the window 闸孔出流 without the window. Open it, type the
// field options into its fields, click the --gate option button (none by
// default, as the window opens), press Calculate.
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/calculation_error.h"
#include "common/messages.h"
#include "common/result_file.h"
#include "gate/gate_calculation.h"

namespace tavrune::cli {

namespace {

std::vector<OptionSpec> gateOptions() {
    const GateFieldTexts design;
    using Kind = OptionSpec::Kind;
    return {
        {"--head", Kind::Field, "txtdepth", design.upstreamHead, {}},
        {"--opening", Kind::Field, "txtextent", design.gateOpening, {}},
        {"--bay-count", Kind::Field, "txtnumber", design.bayCount, {}},
        {"--bay-width", Kind::Field, "txtbottomwidth", design.bayWidth, {}},
        {"--tailwater-depth", Kind::Field, "txttailwaterdepth", design.tailwaterDepth, {}},
        {"--axle-height", Kind::Field, "txtaxle", design.axleHeight, {}},
        {"--gate-radius", Kind::Field, "txtradius", design.gateRadius, {}},
        {"--gate", Kind::Choice, "Fragatetype", "unset", {"flat", "radial", "unset"}},
    };
}

GateType gateOf(const std::string& word) {
    if (word == "flat") return GateType::Flat;
    if (word == "radial") return GateType::Radial;
    return GateType::None;
}

Outcome calculate(const Options& options) {
    const GateFieldTexts texts{.upstreamHead = options.text("--head"),
                               .gateOpening = options.text("--opening"),
                               .bayCount = options.text("--bay-count"),
                               .bayWidth = options.text("--bay-width"),
                               .tailwaterDepth = options.text("--tailwater-depth"),
                               .axleHeight = options.text("--axle-height"),
                               .gateRadius = options.text("--gate-radius")};
    const GateType gate = gateOf(options.text("--gate"));

    Outcome outcome;
    outcome.calculator = "gate";
    outcome.fields.add("txtdepth", texts.upstreamHead)
        .add("txtextent", texts.gateOpening)
        .add("txtnumber", texts.bayCount)
        .add("txtbottomwidth", texts.bayWidth)
        .add("txttailwaterdepth", texts.tailwaterDepth)
        .add("txtaxle", texts.axleHeight)
        .add("txtradius", texts.gateRadius);

    GateWindowValues values;
    GateCalculationResult result;
    try {
        result = calculateGate(texts, gate, options.paramsDir(), values);
        outcome.ok = true;
    } catch (const CalculationError&) {
        // The window's error box; its result label stays hidden as it was.
        outcome.error = std::string(errorBox(ErrorBoxForm::Form1).text);
    }

    outcome.values.add("upstreamHead", values.upstreamHead)
        .add("gateOpening", values.gateOpening)
        .add("bayCount", static_cast<int>(values.bayCount))
        .add("bayWidth", values.bayWidth)
        .add("tailwaterDepth", values.tailwaterDepth)
        .add("axleHeight", values.axleHeight)
        .add("gateRadius", values.gateRadius);
    if (outcome.ok) {
        const GateDischarge& d = result.discharge;
        outcome.values.add("dischargeCoefficient", d.dischargeCoefficient)
            .add("contractionCoefficient", d.contractionCoefficient)
            .add("submergenceCoefficient", d.submergenceCoefficient)
            .add("discharge", d.discharge);
        outcome.labels.add("lbloutput", result.output);
        outcome.fileBytes = resultFileBytes([&](ResultFileWriter& writer) {
            writeGateReport(writer, values, gate, result.output);
        });
    }
    return outcome;
}

}  // namespace

int runGate(const Args& args, std::ostream& out, std::ostream& err) {
    return runCommand("gate", gateOptions(), args, calculate, out, err);
}

}  // namespace tavrune::cli
