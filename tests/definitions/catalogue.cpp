/*
 * Reads an XML catalogue of context and effect declarations strictly, and offers checks for the
 * types, defaults and raw text found in one. ReadCatalogue parses the text and passes each child
 * of the root to ReadDeclaration, which passes each property to ReadProperty. The first problem
 * ends the reading: the functions return false up the chain, with the message in `error`. Reading
 * keeps property types and defaults as plain text without judging them; IsPropertyType and
 * DefaultFitsType do that when a caller asks. PlainTextProblem looks at the bytes themselves,
 * which the parser would already have normalised.
 */
#include "catalogue.h"

#include <pugixml.hpp>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

namespace fxtest {

namespace {

// Children of a declaration, in the only order they may appear.
const std::vector<std::string> kChildOrder = {"description", "init", "runtime", "output", "help"};

// Comments, declarations, doctypes and processing instructions are kept as
// nodes so that the reader can refuse them; escapes are left unexpanded so an
// entity reference stays visible as an '&' in the text.
const unsigned kParseFlags = pugi::parse_cdata | pugi::parse_eol | pugi::parse_comments |
                             pugi::parse_declaration | pugi::parse_doctype | pugi::parse_pi;

// Builds the start of a message, such as 'blur' <init> for a type named blur. With no type known
// it falls back to defdoc <init>.
std::string Where(const std::string& type, const std::string& element) {
  return (type.empty() ? std::string("defdoc") : "'" + type + "'") + " <" + element + ">";
}

// Fails on anything but elements, and on text unless `textAllowed`.
bool OnlyElements(const pugi::xml_node& node, bool textAllowed, const std::string& at,
                  std::string& error) {
  // Indentation does not trip this check, because pugixml drops text made only of white space
  // unless told to keep it. A CDATA section is refused even where text is allowed.
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) continue;
    if (textAllowed && child.type() == pugi::node_pcdata) continue;
    error = at + ": unexpected " +
            (child.type() == pugi::node_pcdata ? std::string("text") : std::string("non-element node"));
    return false;
  }
  return true;
}

// Keeps document order and repeated names, which the callers rely on to check both.
std::vector<std::string> AttributeNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_attribute& a : node.attributes()) names.push_back(a.name());
  return names;
}

// The single text child of a description or help element.
bool TextOf(const pugi::xml_node& node, const std::string& at, std::string& text,
            std::string& error) {
  if (node.first_attribute()) {
    error = at + ": takes no attributes";
    return false;
  }
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_pcdata) {
      error = at + ": holds more than text";
      return false;
    }
  }
  // Any node that could split the text was refused above, so the first text child is all of it. An
  // empty element gives an empty string.
  text = node.text().get();
  return true;
}

bool ReadProperty(const pugi::xml_node& node, const std::string& type, const std::string& section,
                  PropertyDef& out, std::string& error) {
  std::string at = Where(type, section + "/propertydef");
  if (std::string(node.name()) != "propertydef") {
    error = Where(type, section) + ": unexpected element <" + node.name() + ">";
    return false;
  }
  if (node.first_child()) {
    error = at + ": must be an empty element";
    return false;
  }
  out.section = section;
  out.attributeOrder = AttributeNames(node);
  // name, type, then optionally default, then optionally description.
  static const std::vector<std::string> kOrder = {"name", "type", "default", "description"};
  // `next` is the lowest position in kOrder still allowed, so one comparison catches both disorder
  // and repetition. After name and description it is 4, and a default at position 2 is refused; a
  // second type, at position 1, meets a `next` of at least 2.
  size_t next = 0;
  for (const std::string& name : out.attributeOrder) {
    auto it = std::find(kOrder.begin(), kOrder.end(), name);
    if (it == kOrder.end()) {
      error = at + ": unknown attribute '" + name + "'";
      return false;
    }
    size_t pos = static_cast<size_t>(it - kOrder.begin());
    if (pos < next) {
      error = at + ": attribute '" + name + "' out of order";
      return false;
    }
    next = pos + 1;
  }
  // The loop above accepts gaps, so a missing name or type is noticed only here.
  if (!node.attribute("name") || !node.attribute("type")) {
    error = at + ": needs name and type";
    return false;
  }
  out.name = node.attribute("name").value();
  out.type = node.attribute("type").value();
  // An absent default or description leaves its field untouched, so `out` must come in freshly
  // made.
  if (node.attribute("default")) out.defaultText = node.attribute("default").value();
  if (node.attribute("description")) out.description = node.attribute("description").value();
  return true;
}

// Appends to the lists in `out`, so it expects an empty Declaration. On failure `out` is left
// partly filled.
bool ReadDeclaration(const pugi::xml_node& node, Declaration& out, std::string& error) {
  out.element = node.name();
  if (out.element != "contextdef" && out.element != "effectdef") {
    error = "defdoc: unexpected element <" + out.element + ">";
    return false;
  }
  // The attributes are stored before they are checked because out.type() searches them, and the
  // messages below want the type.
  for (const pugi::xml_attribute& a : node.attributes()) out.attributes.emplace_back(a.name(), a.value());
  std::string type = out.type();
  // The list is compared as a whole, so number, names and order must all match. A contextdef must
  // end with provides; an effectdef may end with options, and then only there.
  std::vector<std::string> expected = {"type", "compatible", "version"};
  if (out.element == "contextdef") expected.push_back("provides");
  else if (node.attribute("options")) expected.push_back("options");
  if (AttributeNames(node) != expected) {
    std::string list;
    for (const std::string& n : AttributeNames(node)) list += " " + n;
    error = Where(type, out.element) + ": attributes" + list + " are not the declaration's";
    return false;
  }
  if (!OnlyElements(node, false, Where(type, out.element), error)) return false;

  // Works like the attribute order in ReadProperty: children may be left out but not repeated or
  // swapped. After runtime, at position 2, `next` is 3, so an init at position 1 is refused.
  size_t next = 0;
  for (const pugi::xml_node& child : node.children()) {
    std::string name = child.name();
    auto it = std::find(kChildOrder.begin(), kChildOrder.end(), name);
    if (it == kChildOrder.end()) {
      error = Where(type, out.element) + ": unknown child <" + name + ">";
      return false;
    }
    size_t pos = static_cast<size_t>(it - kChildOrder.begin());
    if (pos < next) {
      error = Where(type, name) + ": repeated or out of order";
      return false;
    }
    next = pos + 1;
    out.children.push_back(name);

    if (name == "description" || name == "help") {
      std::string text;
      if (!TextOf(child, Where(type, name), text, error)) return false;
      if (name == "description") {
        // Looking for LF is enough, since parse_eol has already turned CR LF and a lone CR into
        // LF.
        if (text.find('\n') != std::string::npos) {
          error = Where(type, name) + ": more than one line";
          return false;
        }
        out.description = text;
      } else {
        out.help = text;
      }
      continue;
    }
    if (child.first_attribute()) {
      error = Where(type, name) + ": takes no attributes";
      return false;
    }
    if (!OnlyElements(child, false, Where(type, name), error)) return false;
    for (const pugi::xml_node& p : child.children()) {
      // Properties of init and runtime both end up in the inputs, in document order; their
      // `section` field tells them apart.
      PropertyDef property;
      if (!ReadProperty(p, type, name, property, error)) return false;
      (name == "output" ? out.outputs : out.inputs).push_back(property);
    }
  }
  return true;
}

bool IsNumber(const std::string& text) {
  // Accepts 1, -0.5 and .5, but not 1. or +1 or 1e3.
  static const std::regex kNumber(R"(-?(\d+(\.\d+)?|\.\d+))");
  return std::regex_match(text, kNumber);
}

// Splits at single blanks; an empty field (leading, trailing or doubled blank)
// stays in the result so that the caller rejects it as not a number.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, ' ')) out.push_back(field);
  // getline reports no empty field after a final blank: "1 2 " would give just 1 and 2. The extra
  // field makes the trailing blank visible.
  if (!text.empty() && text.back() == ' ') out.push_back("");
  return out;
}

}  // namespace

// Returns the first match, or null. The pointer leads into this declaration's own list, so it must
// not outlive the declaration or a change to that list.
const std::string* Declaration::attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

std::string Declaration::type() const {
  const std::string* t = attribute("type");
  return t ? *t : std::string();
}

// Returns the first declaration of the type, or null. ReadCatalogue does not refuse two of the
// same type, and a later one is not reachable this way.
const Declaration* Catalogue::find(const std::string& type) const {
  for (const Declaration& d : declarations)
    if (d.type() == type) return &d;
  return nullptr;
}

// Adds to `out` without clearing it, and on failure leaves the declarations read before the
// problem in place. Use the result only after a return of true.
bool ReadCatalogue(const char* text, Catalogue& out, std::string& error) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_string(text, kParseFlags);
  if (!parsed) {
    error = std::string("does not parse: ") + parsed.description() + " at offset " +
            std::to_string(parsed.offset);
    return false;
  }
  // The parse flags keep comments and an <?xml ...?> line as nodes, so either one outside the root
  // is refused here.
  if (!OnlyElements(doc, false, "document", error)) return false;
  pugi::xml_node root = doc.first_child();
  if (std::string(root.name()) != "defdoc" || root.next_sibling()) {
    error = std::string("document: the root must be the one element <defdoc>, found <") +
            root.name() + ">";
    return false;
  }
  if (root.first_attribute()) {
    error = "defdoc: takes no attributes";
    return false;
  }
  if (!OnlyElements(root, false, "defdoc", error)) return false;
  for (const pugi::xml_node& node : root.children()) {
    Declaration d;
    if (!ReadDeclaration(node, d, error)) return false;
    out.declarations.push_back(std::move(d));
  }
  return true;
}

// Splits enum(a,b) into a and b, and gives an empty list for anything that is not an enum as well
// as for enum().
std::vector<std::string> EnumNames(const std::string& type) {
  std::vector<std::string> names;
  // The prefix test comes first, so back() is not reached with an empty string.
  if (type.rfind("enum(", 0) != 0 || type.back() != ')') return names;
  // The 6 counts "enum(" and the closing bracket: enum(a,b) has 9 characters, and the 3 from
  // position 5 are "a,b".
  std::string list = type.substr(5, type.size() - 6);
  std::istringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) names.push_back(name);
  // As in Fields, a final comma needs its empty name added by hand. IsPropertyType then refuses
  // the type, because its pattern wants at least one character.
  if (!list.empty() && list.back() == ',') names.push_back("");
  return names;
}

bool IsPropertyType(const std::string& type) {
  static const std::set<std::string> kPlain = {
      "float", "int",  "string",    "vector",     "rgba",        "angleaxis",
      "image", "geom", "quaternion", "float-grid", "float-array", "vector-array",
      "rgba-array", "trivertexarray", "resource", "viopixmap"};
  if (kPlain.count(type)) return true;
  std::vector<std::string> names = EnumNames(type);
  // Empty here means either no enum at all or one without names; neither is a type.
  if (names.empty()) return false;
  static const std::regex kName("[a-z0-9]+");
  std::set<std::string> seen;
  for (const std::string& n : names)
    if (!std::regex_match(n, kName) || !seen.insert(n).second) return false;
  return true;
}

// Sets `why` only when it returns false. The type is checked first, so the branches below deal
// with known types only.
bool DefaultFitsType(const std::string& type, const std::string& text, std::string& why) {
  if (!IsPropertyType(type)) {
    why = "'" + type + "' is not a property type";
    return false;
  }
  if (type == "string" || type == "image") return true;
  if (type == "float" || type == "int") {
    // This checks the spelling alone: a whole number too large for an int still passes.
    bool ok = type == "float" ? IsNumber(text) : std::regex_match(text, std::regex(R"(-?\d+)"));
    if (!ok) why = "'" + text + "' is not " + (type == "float" ? "a number" : "a whole number");
    return ok;
  }
  if (type == "vector" || type == "rgba" || type == "angleaxis") {
    // A doubled blank fails either way: "0  0 1" splits into four fields, too many for a vector,
    // and for an rgba the empty one is not a number.
    size_t want = type == "vector" ? 3 : 4;
    std::vector<std::string> parts = Fields(text);
    bool ok = parts.size() == want && std::all_of(parts.begin(), parts.end(), IsNumber);
    if (!ok) why = "'" + text + "' is not " + std::to_string(want) + " numbers separated by blanks";
    return ok;
  }
  std::vector<std::string> names = EnumNames(type);
  if (!names.empty()) {
    bool ok = std::find(names.begin(), names.end(), text) != names.end();
    if (!ok) why = "'" + text + "' is not one of the names of " + type;
    return ok;
  }
  // What is left are the types such as geom or float-array, for which even an empty default is
  // refused.
  why = type + " takes no default";
  return false;
}

// Returns the first problem with its byte offset, or an empty string when there is none. Line ends
// must be CR LF throughout.
std::string PlainTextProblem(const char* text) {
  if (!text) return "no text";
  auto at = [](size_t offset, const std::string& what) {
    return what + " at byte " + std::to_string(offset);
  };
  size_t i = 0;
  for (; text[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      // Reading one byte ahead stays within the text, since at worst it meets the terminating
      // zero.
      if (text[i + 1] != '\n') return at(i, "CR without LF");
      continue;
    }
    if (c == '\n') {
      if (i == 0 || text[i - 1] != '\r') return at(i, "LF without CR");
      continue;
    }
    // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative and
    // the message would show the wrong value.
    if ((c < 0x20 && c != '\t') || c > 0x7e) return at(i, "byte " + std::to_string(c) + " outside printable ASCII");
    if (c == '&') return at(i, "entity reference");
    if (c == '<' && (text[i + 1] == '!' || text[i + 1] == '?'))
      return at(i, "declaration, comment or processing instruction");
  }
  if (i == 0) return "empty text";
  return "";
}

std::string CollapseBlanks(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      blank = true;
      continue;
    }
    // A run of blanks is written only once the next other character arrives, and not at the start.
    // So trailing and leading blanks vanish, and "  a \r\n b " becomes "a b".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace fxtest
