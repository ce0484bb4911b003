// tavrune-cli basin: the window 消力池 without the window. --sill-height
// answers the sill-height questions of the combined basin in order; a question
// with no answer left is cancelled (empty text).
#include <string>
#include <vector>

#include "basin/basin_calculation.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/calculation_error.h"
#include "common/messages.h"
#include "common/result_file.h"

namespace tavrune::cli {

namespace {

using Kind = OptionSpec::Kind;

std::vector<OptionSpec> basinOptions() {
    return {
        {"--discharge", Kind::Field, "Txtflow", "11.3", {}},
        {"--bottom-width", Kind::Field, "Txtbottomwidth", "1", {}},
        {"--tailwater-depth", Kind::Field, "Txttailwaterdepth", "4", {}},
        {"--total-head", Kind::Field, "Txtenergy", "13", {}},
        {"--velocity-coefficient", Kind::Field, "Txtvelocitycoefficient", "0.95", {}},
        {"--jump-submergence", Kind::Field, "Txtsubmerge", "1.05", {}},
        {"--type",
         Kind::Choice,
         "Optbafflepool/Optbaffleridge/Optbafflecolligate",
         "excavated",
         {"excavated", "sill", "combined"}},
        {"--sill-height", Kind::Repeatable, "answers to the sill-height questions", "", {}},
    };
}

basin::BasinType typeOf(const std::string& word) {
    if (word == "sill") return basin::BasinType::Sill;
    if (word == "combined") return basin::BasinType::Combined;
    return basin::BasinType::Excavated;
}

Outcome calculateBasinOutcome(const Options& options) {
    basin::BasinFieldTexts fields;
    fields.flow = options.text("--discharge");
    fields.bottomWidth = options.text("--bottom-width");
    fields.tailwaterDepth = options.text("--tailwater-depth");
    fields.energy = options.text("--total-head");
    fields.velocityCoefficient = options.text("--velocity-coefficient");
    fields.submerge = options.text("--jump-submergence");

    const std::vector<std::string>& answers = options.all("--sill-height");
    std::vector<std::string> prompts;
    const basin::SillHeightQuestion ask = [&](const std::string& prompt, const std::string&) {
        const std::size_t next = prompts.size();
        prompts.push_back(prompt);
        return next < answers.size() ? answers[next] : std::string();
    };

    Outcome outcome;
    outcome.calculator = "basin";
    basin::BasinValues values;
    basin::BasinCaptions captions;
    std::optional<basin::BasinOutcome> result;
    try {
        result = basin::calculateBasin(fields, typeOf(options.text("--type")), options.paramsDir(),
                                       ask, values);
    } catch (const CalculationError&) {
        outcome.ok = false;
        outcome.error = std::string(errorBox(ErrorBoxForm::Form2).text);
    }

    const basin::BasinProblem& p = values.problem;
    outcome.values.add("discharge", p.discharge)
        .add("bottomWidth", p.bottomWidth)
        .add("tailwaterDepth", p.tailwaterDepth)
        .add("totalHead", p.totalHead)
        .add("velocityCoefficient", p.velocityCoefficient)
        .add("jumpSubmergence", p.jumpSubmergence)
        .add("unitDischarge", p.unitDischarge);
    outcome.fields.add("Txtflow", fields.flow)
        .add("Txtbottomwidth", fields.bottomWidth)
        .add("Txttailwaterdepth", fields.tailwaterDepth)
        .add("Txtenergy", fields.energy)
        .add("Txtvelocitycoefficient", fields.velocityCoefficient)
        .add("Txtsubmerge", fields.submerge);

    if (result) {
        outcome.ok = true;
        if (result->basinDepth) outcome.values.add("basinDepth", *result->basinDepth);
        if (result->sillHeight) outcome.values.add("sillHeight", *result->sillHeight);
        basin::applyOutcome(*result, captions);
        // The window opens with all three labels hidden; Calculate shows the
        // headline and the labels it sets.
        outcome.labels.add("Lbloutput", captions.output);
        if (result->message) outcome.labels.add("Lblmessage", captions.message);
        if (result->downstream) outcome.labels.add("Lbldownstream", captions.downstream);
        outcome.fileBytes = resultFileBytes(
            [&](ResultFileWriter& writer) { basin::writeBasinReport(writer, values, captions); });
    }
    outcome.extra.add("prompts", prompts);
    return outcome;
}

}  // namespace

int runBasin(const Args& args, std::ostream& out, std::ostream& err) {
    return runCommand("basin", basinOptions(), args, calculateBasinOutcome, out, err);
}

}  // namespace tavrune::cli
