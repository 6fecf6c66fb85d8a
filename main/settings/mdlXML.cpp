#include "settings/mdlXML.h"

#include "core/DurableFile.h"
#include "core/Text.h"
#include "core/VbError.h"
#include "settings/ConfigLocation.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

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

// The serialiser writes the other control characters as references, but a carriage return
// raw, and a reader turns that into a line feed: a text with one would change with every save.
// Only text content can hold one, since the writer adds no whitespace of its own.
std::string EscapeCarriageReturns(const std::string& xml) {
    std::string out;
    out.reserve(xml.size());
    for (const char c : xml) {
        if (c == '\r')
            out += "&#13;";
        else
            out += c;
    }
    return out;
}

void AppendValue(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    if (!text.empty()) element.text().set(text.c_str());
}

// The view options live in an element of their own, which readers that do not know it pass
// over. A file without it, or an option whose text is not a number equal to 1, reads as off;
// nothing about it fails the read.
void ReadViewOptions(const pugi::xml_document& doc, ViewOptions& view, char decimalSeparator) {
    const pugi::xml_node element = FirstElement(doc, "//ViewConfig");
    const auto on = [&](const char* name) {
        const pugi::xml_node option = element.child(name);
        if (!option) return false;
        const std::string text = TextOf(option);
        return StrictNumber(Trim(text, " \t\r\n"), decimalSeparator) == 1.0;
    };
    view.AxisNumbers = on("AxisNumbers");
    view.ReadableGrid = on("ReadableGrid");
}

// Written only when an option is on, so that a file of the default view is the same, byte for
// byte, as before the options were.
void AppendViewOptions(pugi::xml_node root, const ViewOptions& view) {
    if (view == ViewOptions{}) return;
    pugi::xml_node element = root.append_child("ViewConfig");
    AppendValue(element, "AxisNumbers", view.AxisNumbers ? "1" : "0");
    AppendValue(element, "ReadableGrid", view.ReadableGrid ? "1" : "0");
}

} // namespace

ConfigLocation FindConfig(const std::string& appFolder) {
    return ChooseConfigLocation(appFolder, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

void LoadConfig(Field& field, const std::string& path, char decimalSeparator) {
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
        doc.reset(); // a malformed file counts as one without elements
    }
    ReadViewOptions(doc, field.View, decimalSeparator);

    const pugi::xml_node formulaConfig = FirstElement(doc, "//FormulaConfig");
    const pugi::xml_node fieldConfig = FirstElement(doc, "//FieldConfig");
    const pugi::xpath_node_set formulas = Need(formulaConfig).select_nodes("//Formula");

    for (size_t i = 0; i < kSlotCount; ++i) {
        const pugi::xml_node formula =
            Need(i < formulas.size() ? formulas[i].node() : pugi::xml_node());
        const pugi::xml_node text = formula.child("FormulaText");
        const pugi::xml_node colour = formula.child("FormulaColor");
        const pugi::xml_node checked = formula.child("FormulaChecked");
        FormulaSlot& slot = field.Slots[i];
        slot.Text = TextOf(text);
        slot.Color = ToInt32HalfEven(LeadingNumber(TextOf(colour)), kLoadSource);
        slot.Marked = StrictValue(checked, decimalSeparator) == 1.0;
    }

    Need(fieldConfig);
    const pugi::xml_node minX = fieldConfig.child("MinX");
    const pugi::xml_node minY = fieldConfig.child("MinY");
    const pugi::xml_node maxX = fieldConfig.child("MaxX");
    const pugi::xml_node maxY = fieldConfig.child("MaxY");
    field.MinX = ToInt32HalfEven(StrictValue(minX, decimalSeparator), kLoadSource);
    field.MinY = ToInt32HalfEven(StrictValue(minY, decimalSeparator), kLoadSource);
    field.MaxX = ToInt32HalfEven(StrictValue(maxX, decimalSeparator), kLoadSource);
    field.MaxY = ToInt32HalfEven(StrictValue(maxY, decimalSeparator), kLoadSource);
}

std::string ConfigText(const Field& field) {
    pugi::xml_document doc;
    doc.load_string("<Kurvo></Kurvo>");
    pugi::xml_node root = doc.document_element();

    pugi::xml_node formulaConfig = root.append_child("FormulaConfig");
    for (size_t i = 0; i < kSlotCount; ++i) {
        pugi::xml_node formula = formulaConfig.append_child("Formula");
        const FormulaSlot& slot = field.Slots[i];
        AppendValue(formula, "FormulaText", slot.Text);
        AppendValue(formula, "FormulaColor", std::to_string(slot.Color));
        AppendValue(formula, "FormulaChecked", slot.Marked ? "1" : "0");
    }

    pugi::xml_node fieldConfig = root.append_child("FieldConfig");
    AppendValue(fieldConfig, "MinX", std::to_string(field.MinX));
    AppendValue(fieldConfig, "MinY", std::to_string(field.MinY));
    AppendValue(fieldConfig, "MaxX", std::to_string(field.MaxX));
    AppendValue(fieldConfig, "MaxY", std::to_string(field.MaxY));
    AppendViewOptions(root, field.View);

    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return EscapeCarriageReturns(out.str());
}

void SaveConfig(const Field& field, const std::string& path, const std::string& appFolder) {
    // A user's own Config.XML may be the first file of their configuration folder.
    const bool besideProgram = appFolder.empty() || path.starts_with(appFolder);
    int error = besideProgram ? 0 : MakeConfigFolders(path);
    if (error == 0) error = ReplaceFileDurably(path, ConfigText(field));
    if (error != 0)
        RaiseError(kErrPathFileAccess, kSaveSource,
                   std::string(ErrorDescription(kErrPathFileAccess)) + ": " + path + ": " +
                       std::strerror(error));
}

} // namespace kurvo
