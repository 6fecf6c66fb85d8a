// The plotting subcommands of kurvo-cli: translate, eval, samples and render.
#include "Cli.h"
#include "core/Numbers.h"
#include "core/VbError.h"
#include "output/PictureFiles.h"
#include "plot/DrawRun.h"
#include "plot/Formula.h"
#include "settings/mdlXML.h"

#include <iostream>

namespace kurvo::cli {
namespace {

// The field's inner area in the main window, in pixels, and its window-colour background.
constexpr int kFieldPixels = 325;

std::optional<double> NumberArg(const std::string& text) {
    return StrictNumber(text, '.');
}

} // namespace

int Translate(const Args& args) {
    if (args.size() != 2) return Fail("usage: translate FORMULA X");
    const auto x = NumberArg(args[1]);
    if (!x) return Fail("X is not a number: " + args[1]);
    std::cout << TranslateFormula(args[0], *x) << '\n';
    return 0;
}

int Eval(const Args& args) {
    if (args.size() != 2) return Fail("usage: eval FORMULA X");
    const auto x = NumberArg(args[1]);
    if (!x) return Fail("X is not a number: " + args[1]);
    const EvalResult y = EvaluateFormulaLiteral(args[0], *x);
    if (!y.Ok) {
        std::cout << "fail\n";
        std::cerr << "kurvo-cli: error " << y.Error << '\n';
        return 1;
    }
    std::cout << FormatNumber15(y.Value) << '\n';
    return 0;
}

int Samples(const Args& args) {
    if (args.size() != 1 && args.size() != 3) return Fail("usage: samples FORMULA [MINX MAXX]");
    double minX = -10, maxX = 10;
    if (args.size() == 3) {
        const auto lo = NumberArg(args[1]), hi = NumberArg(args[2]);
        if (!lo || !hi) return Fail("MINX and MAXX must be numbers");
        minX = ToInt32HalfEven(*lo, "samples"), maxX = ToInt32HalfEven(*hi, "samples");
    }
    const CompiledFormula formula(args[0]);
    std::string out;
    ForEachSample(minX, maxX, [&](double x) {
        const EvalResult y = formula.Evaluate(x);
        out += FormatNumber15(x);
        out += '\t';
        out += y.Ok ? FormatNumber15(y.Value) : "fail";
        out += '\n';
        return true;
    });
    std::cout << out;
    return 0;
}

int Render(const Args& args) {
    constexpr const char* kRenderUsage = "usage: render [--config FILE] OUT.bmp|.png|.svg|.pdf";
    Field state;
    std::string config;
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config" && i + 1 < args.size())
            config = args[++i];
        else if (out.empty())
            out = args[i];
        else
            return Fail(kRenderUsage);
    }
    if (out.empty()) return Fail(kRenderUsage);
    const std::optional<PictureFormat> format = FormatOfName(out);
    if (!format) return Fail("OUT must end in .bmp, .png, .svg or .pdf: " + out);
    if (!config.empty()) {
        try {
            LoadConfig(state, config);
        } catch (const VbError& e) {
            // Start-up goes on with what was read; so does the picture.
            std::cerr << "kurvo-cli: " << config << ": " << e.Description << '\n';
        }
    }
    // Only the kind of picture the file takes is drawn.
    Surface field(kFieldPixels, kFieldPixels, kWhite);
    VectorPicture vector(kFieldPixels, kFieldPixels, kWhite);
    DrawFormulas(state, IsVectorFormat(*format) ? static_cast<DrawSink&>(vector) : field,
                 DrawHooks{});
    WritePicture(out, *format, field.Image(), vector);
    return 0;
}

} // namespace kurvo::cli
