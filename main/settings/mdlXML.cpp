#include "settings/mdlXML.h"

#include "core/Text.h"
#include "core/VbError.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

constexpr const char* kLoadSource = "mdlXML.LoadConfig";
constexpr const char* kSaveSource = "mdlXML.SaveConfig";

// Walks the subtree in document order without recursion: a hand-edited file may nest elements
// deeper than the stack reaches.
void AppendText(pugi::xml_node element, std::string& text) {
    pugi::xml_node n = element.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != element && !n.next_sibling())
            n = n.parent();
        n = n == element ? pugi::xml_node() : n.next_sibling();
    }
}

// A missing element fails as using a property of nothing does.
pugi::xml_node Need(pugi::xml_node element) {
    if (!element)
        throw VbError(kErrObjectNotSet, kLoadSource,
                      "Object variable or With block variable not set");
    return element;
}

// The element's whole text content, as the document object's text property gives it.
std::string TextOf(pugi::xml_node element) {
    std::string text;
    AppendText(Need(element), text);
    return text;
}

double StrictValue(pugi::xml_node element, char decimalSeparator) {
    const std::string text = TextOf(element);
    const auto value = StrictNumber(Trim(text, " \t\r\n"), decimalSeparator);
    if (!value) RaiseError(kErrTypeMismatch, kLoadSource);
    return *value;
}

pugi::xml_node FirstElement(const pugi::xml_document& doc, const char* xpath) {
    return doc.select_node(xpath).node();
}

[[noreturn]] void ThrowFileError(const std::string& path, int error) {
    throw VbError(kErrPathFileAccess, kSaveSource,
                  "Path/File access error: " + path + ": " + std::strerror(error));
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A crash or a full disk half-way must never leave a truncated file under the real name, so the
// bytes go to a temporary file beside it, reach the disk, and only then take the name over.
void ReplaceFile(const std::string& path, std::string_view bytes) {
    std::string tempPath = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) ThrowFileError(path, errno);

    struct stat old {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        ::unlink(tempPath.c_str());
        ThrowFileError(path, error);
    }

    // The new name must survive a crash too; the file is already in place if this fails.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void AppendValue(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    if (!text.empty()) element.text().set(text.c_str());
}

} // namespace

void SetConfigPath(PlotState& state) {
    state.ConfigPath = state.AppFolder + "Config.XML";
}

void LoadConfig(PlotState& state, char decimalSeparator) {
    pugi::xml_document doc;
    if (!doc.load_file(state.ConfigPath.c_str(),
                       pugi::parse_default | pugi::parse_ws_pcdata_single)) {
        doc.reset(); // a malformed file counts as one without elements
    }

    const pugi::xml_node formulaConfig = FirstElement(doc, "//FormulaConfig");
    const pugi::xml_node fieldConfig = FirstElement(doc, "//FieldConfig");
    const pugi::xpath_node_set formulas = Need(formulaConfig).select_nodes("//Formula");

    for (size_t i = 0; i < kSlotCount; ++i) {
        const pugi::xml_node formula =
            Need(i < formulas.size() ? formulas[i].node() : pugi::xml_node());
        const pugi::xml_node text = formula.child("FormulaText");
        const pugi::xml_node colour = formula.child("FormulaColor");
        const pugi::xml_node checked = formula.child("FormulaChecked");
        state.FormulaText[i] = TextOf(text);
        state.FormulaColor[i] = ToInt32HalfEven(LeadingNumber(TextOf(colour)), kLoadSource);
        state.FormulaChecked[i] = StrictValue(checked, decimalSeparator) == 1.0 ? -1 : 0;
    }

    Need(fieldConfig);
    const pugi::xml_node minX = fieldConfig.child("MinX");
    const pugi::xml_node minY = fieldConfig.child("MinY");
    const pugi::xml_node maxX = fieldConfig.child("MaxX");
    const pugi::xml_node maxY = fieldConfig.child("MaxY");
    state.MinX = ToInt32HalfEven(StrictValue(minX, decimalSeparator), kLoadSource);
    state.MinY = ToInt32HalfEven(StrictValue(minY, decimalSeparator), kLoadSource);
    state.MaxX = ToInt32HalfEven(StrictValue(maxX, decimalSeparator), kLoadSource);
    state.MaxY = ToInt32HalfEven(StrictValue(maxY, decimalSeparator), kLoadSource);
}

std::string ConfigText(const PlotState& state) {
    pugi::xml_document doc;
    doc.load_string("<Kurvo></Kurvo>");
    pugi::xml_node root = doc.document_element();

    pugi::xml_node formulaConfig = root.append_child("FormulaConfig");
    for (size_t i = 0; i < kSlotCount; ++i) {
        pugi::xml_node formula = formulaConfig.append_child("Formula");
        AppendValue(formula, "FormulaText", state.FormulaText[i]);
        AppendValue(formula, "FormulaColor", std::to_string(state.FormulaColor[i]));
        AppendValue(formula, "FormulaChecked", state.FormulaChecked[i] != 0 ? "1" : "0");
    }

    pugi::xml_node fieldConfig = root.append_child("FieldConfig");
    AppendValue(fieldConfig, "MinX", std::to_string(state.MinX));
    AppendValue(fieldConfig, "MinY", std::to_string(state.MinY));
    AppendValue(fieldConfig, "MaxX", std::to_string(state.MaxX));
    AppendValue(fieldConfig, "MaxY", std::to_string(state.MaxY));

    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

void SaveConfig(const PlotState& state) {
    ReplaceFile(state.ConfigPath, ConfigText(state));
}

} // namespace kurvo
