// tavrune-cli jump: the window 水跃 without the window. Open it, type the
// field options into its fields, click the --section option button (none by
// default, as the window opens), press Calculate.
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/calculation_error.h"
#include "common/messages.h"
#include "common/result_file.h"
#include "jump/jump_calculation.h"

namespace tavrune::cli {

namespace {

std::vector<OptionSpec> jumpOptions() {
    const JumpFieldTexts design;
    using Kind = OptionSpec::Kind;
    return {
        {"--discharge", Kind::Field, "Txtflow", design.flow, {}},
        {"--side-slope", Kind::Field, "Txtsideslope", design.sideSlope, {}},
        {"--bottom-width", Kind::Field, "Txtbottomwidth", design.bottomWidth, {}},
        {"--diffuse-angle", Kind::Field, "Txtdiffuseangle", design.diffuseAngle, {}},
        {"--depth", Kind::Field, "Txtwaterdepth", design.waterDepth, {}},
        {"--inlet-width", Kind::Field, "Txtinwidth", design.inletWidth, {}},
        {"--section",
         Kind::Choice,
         "Frmselection",
         "none",
         {"rectangular", "trapezoidal", "diffusing", "none"}},
    };
}

JumpSection sectionOf(const std::string& word) {
    if (word == "rectangular") return JumpSection::Rectangular;
    if (word == "trapezoidal") return JumpSection::Trapezoidal;
    if (word == "diffusing") return JumpSection::Diffusing;
    return JumpSection::None;
}

Outcome calculate(const Options& options) {
    JumpFieldTexts texts;
    texts.flow = options.text("--discharge");
    texts.sideSlope = options.text("--side-slope");
    texts.bottomWidth = options.text("--bottom-width");
    texts.diffuseAngle = options.text("--diffuse-angle");
    texts.waterDepth = options.text("--depth");
    texts.inletWidth = options.text("--inlet-width");
    const JumpSection section = sectionOf(options.text("--section"));

    Outcome outcome;
    outcome.calculator = "jump";
    outcome.fields.add("Txtflow", texts.flow)
        .add("Txtsideslope", texts.sideSlope)
        .add("Txtbottomwidth", texts.bottomWidth)
        .add("Txtdiffuseangle", texts.diffuseAngle)
        .add("Txtwaterdepth", texts.waterDepth)
        .add("Txtinwidth", texts.inletWidth);

    JumpValues values;
    JumpDisplay display;
    try {
        display = calculateJump(texts, section, values);
        outcome.ok = true;
    } catch (const CalculationError&) {
        // The window's error box; its result label stays hidden as it was.
        outcome.error = std::string(errorBox(ErrorBoxForm::Form2).text);
    }

    outcome.values.add("discharge", values.discharge)
        .add("bottomWidth", values.bottomWidth)
        .add("sideSlope", values.sideSlope)
        .add("enteredDepth", values.enteredDepth)
        .add("inletWidth", values.inletWidth)
        .add("diffuseAngle", values.diffuseAngle)
        .add("resultDepth", values.resultDepth)
        .add("outletWidth", values.outletWidth);
    if (outcome.ok) {
        outcome.values.add("criticalDepth", display.criticalDepth)
            .add("length", display.length)
            .add("sideWord", display.sideWord);
        outcome.labels.add("Lbloutput", display.resultText);
        outcome.fileBytes = resultFileBytes([&](ResultFileWriter& writer) {
            writeJumpReport(writer, section, values, display.resultText);
        });
    }
    return outcome;
}

}  // namespace

int runJump(const Args& args, std::ostream& out, std::ostream& err) {
    return runCommand("jump", jumpOptions(), args, calculate, out, err);
}

}  // namespace tavrune::cli
