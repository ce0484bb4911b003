// The Calculate and Save of the window 消力池, without the window: the field
// texts and the chosen basin type in; the window-level values, the captions
// of the three result labels and the lines Save writes out. The window and
// tavrune-cli both run it, so they report the same.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "basin/basin_engine.h"

namespace tavrune {
class ResultFileWriter;
}

namespace tavrune::basin {

enum class BasinType { None, Excavated, Sill, Combined };

// The texts of the six fields, with their design texts.
struct BasinFieldTexts {
    std::string flow = "11.3";                 // Txtflow
    std::string bottomWidth = "1";             // Txtbottomwidth
    std::string tailwaterDepth = "4";          // Txttailwaterdepth
    std::string energy = "13";                 // Txtenergy
    std::string velocityCoefficient = "0.95";  // Txtvelocitycoefficient
    std::string submerge = "1.05";             // Txtsubmerge
};

// The captions of the three result labels.
struct BasinCaptions {
    std::string output = "输出";       // Lbloutput
    std::string message = "输出1";     // Lblmessage
    std::string downstream = "输出2";  // Lbldownstream
};

// The window-level values: the problem data as read by the last Calculate
// and the combined basin's flag.
struct BasinValues {
    BasinProblem problem;
    bool combinedSolved = false;
};

// What one Calculate that reached its end changed.
struct BasinOutcome {
    std::optional<std::string> output;   // new caption of Lbloutput (unset when no type is chosen)
    std::optional<std::string> message;  // new caption of Lblmessage, shown when set
    std::optional<std::string> downstream;  // new caption of Lbldownstream, shown when set
    std::optional<double> basinDepth;       // d (excavated, combined)
    std::optional<double> sillHeight;       // c (sill, combined)
};

// The Calculate steps: reads the fields into `values` (each rounded to single
// precision, in the window's order, so values read before a failure stay),
// checks them, decides whether a basin is needed and designs the chosen type.
// Throws CalculationError where the window takes its error path: unusable
// data, a field that overflows, no contracted depth, a missing or short
// table, a search that gives up, a sill-height answer that is not a number.
BasinOutcome calculateBasin(const BasinFieldTexts& fields, BasinType type,
                            const std::filesystem::path& parameterFolder,
                            const SillHeightQuestion& askSillHeight, BasinValues& values);

// Applies an outcome to the captions.
void applyOutcome(const BasinOutcome& outcome, BasinCaptions& captions);

// The nine lines Save writes: the six inputs of the last Calculate and the
// three captions (their line breaks go into the file as they are).
void writeBasinReport(ResultFileWriter& writer, const BasinValues& values,
                      const BasinCaptions& captions);

}  // namespace tavrune::basin
