// The benchmarks' summary: every run is kept as it is reported, and at the end one
// table gives ns per object, each command's ratio to the floor, the file rates and
// the memory per text object, with each target met or missed. Of repetitions of a
// run the fastest counts: on a shared machine other work only ever adds time. A
// command's ratio is its fastest time over the floor's fastest, in the same run.
//
// Errors: none; a figure that was not measured shows as "-".
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qvbench {

// Names of the benchmark families; the summary reads them back.
inline constexpr const char* kFloor = "floor";
inline constexpr const char* kScaleExisting = "SCALETEXT_Existing";
inline constexpr const char* kScaleTopLeft = "SCALETEXT_TL";
inline constexpr const char* kScaleFactor = "SCALETEXT_factor";
inline constexpr const char* kJustifyMiddle = "JUSTIFYTEXT_MC";
// The same commands on drawings of one kind only.
inline constexpr const char* kJustifyOnText = "JUSTIFYTEXT_MC_on_TEXT";
inline constexpr const char* kScaleTopLeftOnText = "SCALETEXT_TL_on_TEXT";
inline constexpr const char* kScaleExistingOnMText = "SCALETEXT_Existing_on_MTEXT";
inline constexpr const char* kScaleTopLeftOnMText = "SCALETEXT_TL_on_MTEXT";
inline constexpr const char* kJustifyOnMText = "JUSTIFYTEXT_MC_on_MTEXT";
// The paragraphs' first command since the drawing was opened: none of them has been
// laid out yet, so each is measured from its contents (later commands reuse the size).
inline constexpr const char* kJustifyOnNewMText = "JUSTIFYTEXT_MC_on_MTEXT_first";
inline constexpr const char* kLoad = "load";
inline constexpr const char* kSave = "save";
inline constexpr const char* kMemory = "memory";
inline constexpr const char* kRenderParagraph = "RENDER_paragraph";
inline constexpr const char* kRenderDrawing = "RENDER_drawing";

// Counter names every benchmark sets: the drawing's text objects, and the file size.
inline constexpr const char* kCounterTexts = "texts";
inline constexpr const char* kCounterBytes = "file_bytes";
// The render benchmark's paragraph length in characters.
inline constexpr const char* kCounterChars = "chars";
// The whole-drawing render benchmark's picture, bytes.
inline constexpr const char* kCounterSvgBytes = "svg_bytes";
// The memory benchmark's counters, bytes per text object.
inline constexpr const char* kCounterHeldAfterLoad = "held_B_per_text";
inline constexpr const char* kCounterHeldAfterCommand = "held_after_cmd_B_per_text";

struct Measurement {
    std::string family;
    long long texts = 0;
    double nsPerIteration = 0.0;
    std::map<std::string, double> counters;
};

// Shows every run as the console reporter does and keeps it for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // In colour only when standard output is a terminal.
    SummaryReporter();
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::vector<Measurement>& measurements() const { return m_measurements; }

private:
    std::vector<Measurement> m_measurements;
};

// Prints the summary table (Markdown) to standard output.
void printSummary(const std::vector<Measurement>& measurements);

}  // namespace qvbench
