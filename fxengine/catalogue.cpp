// Reading definition documents into the catalogue.
//
// Shape: <defdoc> holds <contextdef> and <effectdef> elements; a definition
// holds <description>, <init>, <runtime>, <output> and <help>; the three
// property sections hold empty <propertydef name type [default]
// [description]/> elements. Anything else is reported with its line, so that
// a mistyped definition fails loudly instead of silently losing a property.
#include "fxengine/catalogue.h"

#include <pugixml.hpp>

#include <cstring>
#include <initializer_list>

#include "fxengine/line_index.h"

namespace fxe {

// Scans in number order and returns a pointer into the inputs vector, so it holds only while that
// vector is unchanged. The reader refuses duplicate names, which makes the first match the only
// one; null means no such input.
const PropertyDef* TypeDef::findInput(std::string_view name) const {
  for (const PropertyDef& p : inputs)
    if (p.name == name) return &p;
  return nullptr;
}

// Outputs are a separate list with numbers of their own, so an output may share its name with an
// input.
const PropertyDef* TypeDef::findOutput(std::string_view name) const {
  for (const PropertyDef& p : outputs)
    if (p.name == name) return &p;
  return nullptr;
}

// The pointer is borrowed: the catalogue's types list owns the definition.
const TypeDef* Catalogue::find(std::string_view name) const {
  auto it = byName.find(std::string(name));
  return it == byName.end() ? nullptr : it->second;
}

// Decides whether a type may sit under a context offering the given name. Only the spellings "all"
// and "ALL" match everything, even an empty name; "All" would be compared literally like any other
// word.
bool PlacementAllowed(const TypeDef& type, std::string_view provides) {
  const std::string& c = type.compatible;
  if (c == "all" || c == "ALL") return true;
  // "GL" is an alias that matches "openglcontext" and nothing else, not even a context that
  // provides "GL".
  if (c == "GL") return provides == "openglcontext";
  // The emptiness test keeps an empty 'compatible' from matching a parent that provides nothing.
  return !provides.empty() && c == provides;
}

namespace {

// Turns one document into a list of definitions, stopping at the first mistake. The line index is
// built from the constructor's text, so read() must be given that same text or the reported lines
// will be wrong.
class DefinitionReader {
 public:
  DefinitionReader(std::string_view text, int library) : lines_(text), library_(library) {}

  // On failure, out may already hold the definitions read before the mistake; the caller has to
  // discard them.
  bool read(std::string_view text, std::vector<std::unique_ptr<TypeDef>>& out, std::string& error) {
    // The document lives only for this call, which is why names and values are copied into strings
    // of the TypeDef.
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
      error = "line " + std::to_string(lines_.lineOf(parsed.offset)) +
              ": malformed XML: " + parsed.description();
      return false;
    }
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "defdoc") != 0) return fail(root, "the root element is not 'defdoc'", error);
    for (pugi::xml_node def : root.children()) {
      if (def.type() != pugi::node_element) continue;
      auto type = std::make_unique<TypeDef>();
      if (!readDefinition(def, *type, error)) return false;
      out.push_back(std::move(type));
    }
    return true;
  }

 private:
  // Always returns false, so that a check can set the message and leave in one statement. The line
  // is the one where the node starts.
  bool fail(pugi::xml_node node, const std::string& what, std::string& error) {
    error = "line " + std::to_string(lines_.lineOf(node.offset_debug())) + ": " + what;
    return false;
  }

  // An unknown attribute is reported at the line of its element, which matters when a tag spans
  // several lines.
  bool onlyAttributes(pugi::xml_node node, std::initializer_list<const char*> allowed,
                      const std::string& where, std::string& error) {
    for (pugi::xml_attribute a : node.attributes()) {
      bool known = false;
      for (const char* name : allowed) known = known || std::strcmp(a.name(), name) == 0;
      if (!known)
        return fail(node, where + ": unknown attribute '" + a.name() + "'", error);
    }
    return true;
  }

  bool readDefinition(pugi::xml_node def, TypeDef& type, std::string& error) {
    const bool context = std::strcmp(def.name(), "contextdef") == 0;
    if (!context && std::strcmp(def.name(), "effectdef") != 0)
      return fail(def, std::string("unknown element '") + def.name() + "' in 'defdoc'", error);
    type.isContext = context;
    type.library = library_;
    type.name = def.attribute("type").value();
    // The name is checked first because the later messages quote it.
    if (type.name.empty()) return fail(def, std::string(def.name()) + " without a type", error);
    const std::string where = "type '" + type.name + "'";
    if (!onlyAttributes(def, {"type", "compatible", "version", "provides", "options"}, where, error))
      return false;
    // The attribute must be present but may be empty; an empty one passes here, and
    // PlacementAllowed then refuses the type everywhere.
    if (!def.attribute("compatible")) return fail(def, where + ": no 'compatible' attribute", error);
    type.compatible = def.attribute("compatible").value();
    type.version = def.attribute("version").value();
    type.provides = def.attribute("provides").value();
    type.options = def.attribute("options").value();
    // Presence is tested, not content, so even provides="" is refused on an effectdef.
    if (!context && def.attribute("provides"))
      return fail(def, where + ": only a contextdef provides a context", error);

    // Collected apart so that init inputs come before runtime ones whatever the order of the
    // sections. If runtime lists a and b and a later init lists c, the inputs become c = 0, a = 1,
    // b = 2.
    std::vector<PropertyDef> init, runtime;
    bool seen[3] = {false, false, false};
    for (pugi::xml_node child : def.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string name = child.name();
      if (name == "description") {
        type.description = child.text().get();
        continue;
      }
      // Help is skipped without a look at its contents, and it may occur more than once.
      if (name == "help") continue;
      // The number indexes seen[]; -1 marks an element that is not a property section.
      int section = name == "init" ? 0 : name == "runtime" ? 1 : name == "output" ? 2 : -1;
      if (section < 0) return fail(child, where + ": unknown element '" + name + "'", error);
      if (seen[section]) return fail(child, where + ": a second '" + name + "' section", error);
      seen[section] = true;
      std::vector<PropertyDef>& list = section == 0 ? init : section == 1 ? runtime : type.outputs;
      for (pugi::xml_node p : child.children()) {
        // Indentation does not trigger this, since pugixml's default parsing drops text made only
        // of white space.
        if (p.type() == pugi::node_pcdata || p.type() == pugi::node_cdata)
          return fail(p, where + ": text inside '" + name + "'", error);
        if (p.type() != pugi::node_element) continue;
        PropertyDef prop;
        // Kept on the property because init and runtime share one list after the merge.
        prop.section = name;
        if (!readProperty(p, where, prop, error)) return false;
        list.push_back(std::move(prop));
      }
    }
    type.inputs = std::move(init);
    for (PropertyDef& p : runtime) type.inputs.push_back(std::move(p));
    // Runs after the merge, since numbers continue across both sections and a name used in init
    // must not return in runtime.
    if (!numberAndCheck(def, where, type.inputs, "input", error)) return false;
    if (!numberAndCheck(def, where, type.outputs, "output", error)) return false;
    return true;
  }

  bool readProperty(pugi::xml_node p, const std::string& where, PropertyDef& prop, std::string& error) {
    if (std::strcmp(p.name(), "propertydef") != 0)
      return fail(p, where + ": unknown element '" + std::string(p.name()) + "'", error);
    if (!onlyAttributes(p, {"name", "type", "default", "description"}, where, error)) return false;
    if (p.first_child()) return fail(p, where + ": a propertydef is an empty element", error);
    prop.name = p.attribute("name").value();
    if (prop.name.empty()) return fail(p, where + ": propertydef without a name", error);
    const std::string at = where + " property '" + prop.name + "'";
    if (!p.attribute("type")) return fail(p, at + ": no type", error);
    std::string reason;
    if (!ParsePropertyType(p.attribute("type").value(), prop.type, reason))
      return fail(p, at + ": " + reason, error);
    prop.description = p.attribute("description").value();
    // An empty default still counts as given: defaultText is then set to an empty string, and
    // kinds other than the text ones must parse it.
    if (pugi::xml_attribute d = p.attribute("default")) {
      prop.defaultText = d.value();
      switch (prop.type.kind) {
        case ValueKind::kString:
        case ValueKind::kImage:
        // These kinds keep only the text; defaultValue is left alone.
        case ValueKind::kResource: break;  // texts and file names
        case ValueKind::kPointer:
          return fail(p, at + ": a " + prop.type.text + " property takes no default", error);
        default:
          // Parsing now reports a bad default with its line when the document is read, not when
          // the property is first used.
          if (!ParseValue(prop.type, *prop.defaultText, prop.defaultValue, reason))
            return fail(p, at + ": default " + reason, error);
      }
    }
    return true;
  }

  // Makes each number equal to the position in the list and compares each name with those before
  // it. A duplicate is reported at the line of the whole definition, as the properties no longer
  // know their nodes.
  bool numberAndCheck(pugi::xml_node def, const std::string& where, std::vector<PropertyDef>& list,
                      const char* what, std::string& error) {
    for (size_t i = 0; i < list.size(); ++i) {
      list[i].number = static_cast<uint32_t>(i);
      for (size_t j = 0; j < i; ++j) {
        if (list[j].name == list[i].name)
          return fail(def, where + ": two " + what + "s named '" + list[i].name + "'", error);
      }
    }
    return true;
  }

  LineIndex lines_;
  // Stored in each type read; ReadDefinitions uses it as an index into the library names.
  int library_;
};

}  // namespace

// Works in two phases: the document is read into a local list and checked, and only then moved
// into the catalogue. A failure in the first phase simply drops the list.
bool ReadDefinitions(std::string_view text, int library, Catalogue& catalogue, std::string& error,
                     const std::vector<std::string>& libraryNames) {
  std::vector<std::unique_ptr<TypeDef>> types;
  DefinitionReader reader(text, library);
  if (!reader.read(text, types, error)) return false;
  // Check every name before adding any, so that a failure leaves the catalogue as it was.
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string& name = types[i]->name;
    if (const TypeDef* earlier = catalogue.find(name)) {
      error = "type '" + name + "' is already declared";
      // An index that is negative or past the names given leaves the message without an owner:
      // library 1 with a single name ends at "already declared".
      if (earlier->library >= 0 && static_cast<size_t>(earlier->library) < libraryNames.size())
        error += " by " + libraryNames[earlier->library];
      return false;
    }
    // Names from this same document are not in the catalogue yet, so they need a comparison of
    // their own.
    for (size_t j = 0; j < i; ++j) {
      if (types[j]->name == name) {
        error = "type '" + name + "' is declared twice";
        return false;
      }
    }
  }
  for (auto& t : types) {
    // Must come before the move, which leaves t empty. The definition itself stays put on the
    // heap, so the pointer in byName survives growth of the types vector.
    catalogue.byName.emplace(t->name, t.get());
    catalogue.types.push_back(std::move(t));
  }
  return true;
}

}  // namespace fxe
