// The picture files: what the vector recording costs the drawing run (the run into the raster
// alone and into the raster and the recording together), how long each format's export takes
// through the durable writer, and how large each file is, for the thirteen formulas on the
// default and the wide field, and for each formula alone on the wide field.
#include "FormulaSet.h"
#include "TempFolder.h"
#include "output/PictureFiles.h"
#include "plot/DrawRun.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>

namespace kurvo::bench {
namespace {

constexpr std::array<std::pair<PictureFormat, const char*>, 4> kFormats{{
    {PictureFormat::Bmp, "bmp"},
    {PictureFormat::Png, "png"},
    {PictureFormat::Svg, "svg"},
    {PictureFormat::Pdf, "pdf"},
}};

// range(0): the field's half width. The run into the raster alone, into the recording alone
// (as kurvo-cli render draws for SVG and PDF) and into both (as the main window draws), taken
// in turns.
void Recording(benchmark::State& state) {
    const int32_t half = static_cast<int32_t>(state.range(0));
    const Field plot = FormulaState(-half, half);
    Surface raster(kFieldPixels, kFieldPixels), shown(kFieldPixels, kFieldPixels);
    VectorPicture vector(kFieldPixels, kFieldPixels), recorded(kFieldPixels, kFieldPixels);
    DrawTee both(shown, recorded);
    LeastTimes least;
    for (auto _ : state) {
        least.Take("raster_ms", [&] {
            DrawFormulas(plot, raster, DrawHooks{});
            benchmark::ClobberMemory();
        });
        least.Take("vector_ms", [&] {
            DrawFormulas(plot, vector, DrawHooks{});
            benchmark::ClobberMemory();
        });
        least.Take("tee_ms", [&] {
            DrawFormulas(plot, both, DrawHooks{});
            benchmark::ClobberMemory();
        });
    }
    least.Report(state);
}

// range(0): the field's half width. Each format's export of the finished picture, taken in
// turns, with the size of each file.
void Export(benchmark::State& state) {
    const int32_t half = static_cast<int32_t>(state.range(0));
    const Field plot = FormulaState(-half, half);
    Surface raster(kFieldPixels, kFieldPixels);
    VectorPicture vector(kFieldPixels, kFieldPixels);
    DrawTee both(raster, vector);
    DrawFormulas(plot, both, DrawHooks{});
    const Picture image = raster.Image();
    const test::TempFolder scratch;
    const auto file = [&](const char* extension) {
        return scratch.Path() / (std::string("picture.") + extension);
    };
    LeastTimes least;
    for (auto _ : state)
        for (const auto& [format, name] : kFormats)
            least.Take((std::string(name) + "_ms").c_str(),
                       [&] { WritePicture(file(name), format, image, vector); });
    least.Report(state);
    for (const auto& [format, name] : kFormats)
        state.counters[std::string(name) + "_kb"] =
            static_cast<double>(std::filesystem::file_size(file(name))) / 1024;
}

// Each formula alone on the wide field: the size of its SVG and PDF files.
void SlotFiles(benchmark::State& state) {
    for (auto _ : state) {
        for (size_t i = 0; i < kFormulaCount; ++i) {
            Field plot = FormulaState(-1000, 1000);
            for (size_t j = 0; j < kFormulaCount; ++j)
                plot.Slots[j].Marked = j == i;
            VectorPicture vector(kFieldPixels, kFieldPixels);
            DrawFormulas(plot, vector, DrawHooks{});
            const std::string slot = std::to_string(i);
            state.counters["svg_kb/" + slot] = static_cast<double>(EncodeSvg(vector).size()) / 1024;
            state.counters["pdf_kb/" + slot] = static_cast<double>(EncodePdf(vector).size()) / 1024;
            size_t points = 0;
            for (const Stroke& stroke : vector.Strokes())
                points += stroke.Points.size();
            state.counters["strokes/" + slot] = static_cast<double>(vector.Strokes().size());
            state.counters["points/" + slot] = static_cast<double>(points);
        }
    }
}

[[maybe_unused]] const bool registered = [] {
    for (const int64_t half : {10, 1000}) {
        benchmark::RegisterBenchmark("Recording", Recording)
            ->Arg(half)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(half > 10 ? 12 : 300)
            ->Repetitions(1);
        benchmark::RegisterBenchmark("Export", Export)
            ->Arg(half)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(half > 10 ? 12 : 50)
            ->Repetitions(1);
    }
    benchmark::RegisterBenchmark("SlotFiles", SlotFiles)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
    return true;
}();

} // namespace
} // namespace kurvo::bench
