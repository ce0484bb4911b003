#include "channel/channel_calculation.h"

#include "common/calculation_error.h"
#include "common/messages.h"
#include "common/number_text.h"
#include "common/result_file.h"

namespace tavrune::channel {

std::string* ChannelInputs::field(SolveFor quantity) {
    switch (quantity) {
        case SolveFor::None:
            return nullptr;
        case SolveFor::Discharge:
            return &flow;
        case SolveFor::BottomWidth:
            return &bottomWidth;
        case SolveFor::Depth:
            return &depth;
        case SolveFor::BedSlope:
            return &bedSlope;
        case SolveFor::Roughness:
            return &roughness;
    }
    return nullptr;
}

std::string_view solvedPattern(SolveFor quantity) {
    switch (quantity) {
        case SolveFor::Depth:
            return "#0.000#";
        case SolveFor::Discharge:
            return "####0.000";
        case SolveFor::BedSlope:
            return "#0.0#####";
        case SolveFor::Roughness:
            return "0.0#####";
        case SolveFor::BottomWidth:
            return "#0.0##";
        case SolveFor::None:
            break;
    }
    return "";
}

std::string_view resultPrefix(SolveFor quantity) {
    switch (quantity) {
        case SolveFor::Depth:
            return "水深h＝";
        case SolveFor::Discharge:
            return "流量Q＝";
        case SolveFor::BedSlope:
            return "底坡i＝";
        case SolveFor::Roughness:
            return "糙率n＝";
        case SolveFor::BottomWidth:
            return "底宽b＝";
        case SolveFor::None:
            break;
    }
    return "";
}

namespace {

float& quantityOf(UniformFlowCase& values, SolveFor quantity) {
    switch (quantity) {
        case SolveFor::Discharge:
            return values.Q;
        case SolveFor::BottomWidth:
            return values.b;
        case SolveFor::Depth:
            return values.h;
        case SolveFor::BedSlope:
            return values.i;
        case SolveFor::Roughness:
        case SolveFor::None:
            break;
    }
    return values.n;
}

}  // namespace

std::string criticalDepthCaption(float hk, float v, FlowState state) {
    const std::string hkText = formatNumber(hk, "#0.0##");
    const std::string vText = formatNumber(v, "##0.0###");
    std::string text;
    if (state == FlowState::Supercritical) {
        text = "渠道临界水深＝" + hkText + "(m)" + "    " + "急流";
        text += kLineBreak;
        text += "流速v＝" + vText + "(m/s)";
    } else {
        text = "渠道临界水深" + hkText + "(m)" + "    " + std::string(flowStateWord(state));
        text += kLineBreak;
        text += "流速v=" + vText + "(m/s)";
    }
    return text;
}

void calculateChannel(const ChannelInputs& inputs, SolveFor option, UniformFlowCase& values,
                      ChannelView& view) {
    view.solveFor = option;
    values.b = readSingle(inputs.bottomWidth);
    values.h = readSingle(inputs.depth);
    values.m = readSingle(inputs.sideSlope);
    values.n = readSingle(inputs.roughness);
    values.Q = readSingle(inputs.flow);
    values.i = readFraction(inputs.bedSlope);

    if (option != SolveFor::None) {
        UniformFlowCase solved = values;
        solveQuantity(solved, option);
        const float value = quantityOf(solved, option);
        quantityOf(values, option) = value;
        const std::string text = formatNumber(value, solvedPattern(option));
        view.solvedText = text;
        // Writing the slope into its field re-reads it: the slope kept is the
        // formatted one.
        if (option == SolveFor::BedSlope) values.i = readFraction(text);
        view.resultCaption = std::string(resultPrefix(option)) + text;
    }

    view.hk = iterateCriticalDepth(values.Q, values.b, values.m);
    view.criticalDepthShown = true;
    view.v = meanVelocity(values.Q, values.b, values.h, values.m);
    view.state = flowState(values.h, *view.hk);
    view.criticalDepthCaption = criticalDepthCaption(*view.hk, *view.v, *view.state);
    view.valid = designIsValid(values);
}

ResultLabels ChannelView::resultLabels(bool /*succeeded*/) const {
    ResultLabels labels;
    if (resultCaption) {
        labels.push_back({"Lblresult", true, *resultCaption});
    } else if (solveFor == SolveFor::None) {
        labels.push_back({"Lblresult", true, std::string(kResultDesignCaption)});
    }
    if (criticalDepthShown) {
        labels.push_back({"Lblcriticaldepth", true, criticalDepthCaption.value_or("")});
    }
    return labels;
}

void writeChannelReport(ResultFileWriter& writer, const UniformFlowCase& values) {
    writer.line("流量Q＝", formatNumber(values.Q, "####0.0###"), "(m^3/s)");
    writer.line("底宽b＝", formatNumber(values.b, "##0.0##"), "(m)");
    writer.line("水深h＝", formatNumber(values.h, "##0.0###"), "(m)");
    writer.line("底坡i＝", formatNumber(values.i, "#0.0#####"));
    writer.line("糙率n=", formatNumber(values.n, "0.0####"));
    writer.line("边坡系数m＝", formatNumber(values.m, "#0.0###"));
}

}  // namespace tavrune::channel
