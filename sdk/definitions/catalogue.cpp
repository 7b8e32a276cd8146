// Reading definition documents into the catalogue.
//
// The reader is strict (the shape is listed in catalogue.h): a mistyped
// definition must fail loudly, naming its line and element, instead of
// silently losing a property or shifting the numbers effects rely on.
#include "catalogue.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "line_index.h"

namespace fxe {

// Scans in number order and returns a pointer into `inputs`, which stays good only while that
// vector isn't changed. During readDefinition the runtime properties are missing from it until
// they are merged at the end; a name that isn't there gives null.
const PropertyDef* TypeDef::findInput(std::string_view name) const {
  for (const PropertyDef& p : inputs)
    if (p.name == name) return &p;
  return nullptr;
}

const PropertyDef* TypeDef::findOutput(std::string_view name) const {
  for (const PropertyDef& p : outputs)
    if (p.name == name) return &p;
  return nullptr;
}

// The map has plain std::string keys, so the view is copied into a string for the lookup. The
// TypeDef returned is owned by `types`; an undeclared name gives null.
const TypeDef* Catalogue::find(std::string_view name) const {
  auto it = byName.find(std::string(name));
  return it == byName.end() ? nullptr : it->second;
}

// Letter case counts here: "All" or "gl" is compared literally with `provides`. Where the
// enclosing context provides nothing (""), only types compatible with "all" or "ALL" fit, because
// an empty `compatible` must not match an empty `provides`.
bool PlacementAllowed(const TypeDef& type, std::string_view provides) {
  const std::string& c = type.compatible;
  if (c == "all" || c == "ALL") return true;
  if (c == "GL") return provides == "openglcontext";
  return !provides.empty() && c == provides;
}

namespace {
// Declared ahead because ParseStateText needs it before the helpers below are defined.
bool IsPlainNumber(std::string_view t);
}  // namespace

// Tries the plain words first, then splits at the first colon. "seconds:0.5" gives kind 1 with
// amount 0.5, "frames:3" kind 2 with amount 3, and "input:speed" kind 1 with amount 0 and the name
// "speed". `out` is assigned only on success.
bool ParseStateText(std::string_view text, StateDecl& out, std::string& error) {
  static const struct {
    const char* word;
    int kind;
  } kWords[] = {{"none", 0},    {"unbounded", 3}, {"global", 4},
                {"picture", 5}, {"clears", 6},    {"clocks", 7}};
  for (const auto& w : kWords) {
    if (text == w.word) {
      out = StateDecl{w.kind, 0, {}};
      return true;
    }
  }
  const size_t colon = text.find(':');
  // Without a colon the head is empty, so a bare "seconds" matches no branch below and gets the
  // list of accepted forms as its error.
  const std::string_view head = text.substr(0, colon == std::string_view::npos ? 0 : colon);
  const std::string_view tail =
      colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
  if (head == "input") {
    if (tail.empty()) {
      error = "input: needs the name of a float input";
      return false;
    }
    // Only the presence of a name is checked here. Whether it names a float input is known once
    // all properties are read, so readDefinition checks that at its end.
    out = StateDecl{1, 0, std::string(tail)};
    return true;
  }
  if (head == "seconds" || head == "frames") {
    // The order matters: IsPlainNumber refuses an empty tail, so front() has a character to read.
    // The sign test refuses "-0" as well.
    if (!IsPlainNumber(tail) || tail.front() == '-') {
      error = std::string(head) + ": needs a plain decimal of 0 or more";
      return false;
    }
    const double v = std::strtod(std::string(tail).c_str(), nullptr);
    // It is the value that must be whole, not the spelling: "2.0" passes, while 2.5 becomes 2 in
    // the round trip through an integer and is refused.
    if (head == "frames" && v != static_cast<double>(static_cast<long long>(v))) {
      error = "frames: needs a whole number";
      return false;
    }
    out = StateDecl{head == "seconds" ? 1 : 2, v, {}};
    return true;
  }
  error =
      "not one of none, unbounded, global, clocks, picture, clears, seconds:S, frames:N, "
      "input:NAME";
  return false;
}

namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A plain decimal: an optional '-', then digits with an optional fraction, or
// a fraction alone (".5").
bool IsPlainNumber(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  // Remembers whether a digit came before the point. ".5" has none and must have a fraction; ""
  // and "-" have neither digit nor point and fail.
  const size_t whole = i;
  if (i < t.size() && t[i] == '.') {
    const size_t dot = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == dot) return false;  // "1." has no fraction
  } else if (whole == 0) {
    return false;
  }
  // Anything left over refuses the text: "1e3" stops at the 'e' with i = 1 of 3.
  return i == t.size();
}

// Checks the written form only. "99999999999" passes here and is refused for its range by
// ParseValue later.
bool IsWholeNumber(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// `count` plain decimals separated by single blanks.
bool IsNumberList(std::string_view t, int count) {
  for (int i = 0; i < count; ++i) {
    // Every number but the last ends at the next blank; the last takes the whole rest. So a fourth
    // number in a list of three leaves "3 4" as the last item, and a double blank leaves an empty
    // item, and IsPlainNumber refuses both.
    const size_t blank = i + 1 < count ? t.find(' ') : std::string_view::npos;
    if (i + 1 < count && blank == std::string_view::npos) return false;
    if (!IsPlainNumber(t.substr(0, blank))) return false;
    if (blank != std::string_view::npos) t.remove_prefix(blank + 1);
  }
  return true;
}

// The first thing in `text` that a definition document may not hold: a byte
// outside printable ASCII, or markup beyond elements, attributes and text.
// Returns its offset and sets `what`, or returns npos.
size_t PlainTextProblem(std::string_view text, std::string& what) {
  // This scan has to come before parsing: with the flags that read() passes, pugixml skips
  // comments, declarations and the like without a word, and the strict reader would never see
  // them. It doesn't track context, so attribute values are held to the same rules.
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that a byte of 0x80 or more compares as a large value and prints as two hex
    // digits.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c > 0x7e) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", c);
      what = std::string("byte ") + hex + " is not printable ASCII";
      return i;
    }
    if (c == '&') {
      what = "an entity reference; the document is plain text without escapes";
      return i;
    }
    // A '<' as the last byte has no following character for the rest[1] tests below; the parser
    // deals with it.
    if (c != '<' || i + 1 == text.size()) continue;
    // The specific openings are tested before the general ones, since "<!--" and "<![CDATA[" also
    // begin with "<!", and "<?xml" with "<?". An ordinary tag falls through to `continue`.
    const std::string_view rest = text.substr(i);
    if (rest.substr(0, 4) == "<!--")
      what = "a comment";
    else if (rest.substr(0, 9) == "<![CDATA[")
      what = "a CDATA section";
    else if (rest.substr(0, 5) == "<?xml")
      what = "an XML declaration";
    else if (rest[1] == '?')
      what = "a processing instruction";
    else if (rest[1] == '!')
      what = "a doctype";
    else
      continue;
    what += "; a definition document holds elements, attributes and text only";
    return i;
  }
  return std::string_view::npos;
}

// The index in this table is the rank that readDefinition uses to enforce the order. A change here
// must also go into kChildren and into the order spelled out in readDefinition's error message.
const char* const kChildOrder[] = {"description", "init", "runtime", "output", "help"};
constexpr int kChildren = 5;

// Reads one document into TypeDefs and reports the first problem with its line. The constructor
// and read() must be given the same text, because the offsets found while parsing are looked up in
// the line index built at construction. Use one reader per document: declaredOn_ keeps the names
// it has seen.
class DefinitionReader {
 public:
  DefinitionReader(std::string_view text, int library, const Catalogue& catalogue,
                   const std::vector<std::string>& libraryNames)
      : text_(text),
        lines_(text),
        library_(library),
        catalogue_(catalogue),
        libraryNames_(libraryNames) {}

  bool read(std::string_view text, std::vector<std::unique_ptr<TypeDef>>& out, std::string& error) {
    std::string what;
    const size_t bad = PlainTextProblem(text, what);
    if (bad != std::string_view::npos) return failAt(static_cast<ptrdiff_t>(bad), what, error);
    // As a fragment, so that text beside the root element is kept and refused.
    // Line breaks and tabs in attribute values become blanks, as XML has it,
    // so every message built from a name stays one line.
    pugi::xml_document doc;
    // Text made up only of blanks yields no node under these flags, so indentation between
    // elements is not mistaken for text, and any text node met below holds something visible.
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(),
                        pugi::parse_eol | pugi::parse_wconv_attribute | pugi::parse_fragment);
    if (!parsed)
      return failAt(parsed.offset, std::string("malformed XML: ") + parsed.description(), error);
    pugi::xml_node root;
    for (pugi::xml_node n : doc.children()) {
      if (n.type() != pugi::node_element) return fail(n, "text outside the root element", error);
      if (root)
        return fail(
            n,
            std::string("a second root element '") + n.name() + "'; the document has one 'defdoc'",
            error);
      root = n;
    }
    // With parse_fragment an empty document parses without error, so a missing root has to be
    // caught here.
    if (!root) return failAt(0, "no root element; the document is one 'defdoc'", error);
    if (std::strcmp(root.name(), "defdoc") != 0)
      return fail(root, std::string("the root element is '") + root.name() + "', not 'defdoc'",
                  error);
    if (pugi::xml_attribute a = root.first_attribute())
      return fail(root, std::string("defdoc takes no attributes ('") + a.name() + "')", error);
    for (pugi::xml_node def : root.children()) {
      if (def.type() != pugi::node_element) return fail(def, "text inside 'defdoc'", error);
      auto type = std::make_unique<TypeDef>();
      // On failure the definitions read earlier stay in `out`; ReadDefinitions discards them.
      if (!readDefinition(def, *type, error)) return false;
      out.push_back(std::move(type));
    }
    return true;
  }

 private:
  // The result is false in every case, so that callers can report and leave in one `return
  // failAt(...)`.
  bool failAt(ptrdiff_t offset, const std::string& what, std::string& error) {
    error = "line " + std::to_string(lines_.lineOf(offset)) + ": " + what;
    return false;
  }

  bool fail(pugi::xml_node node, const std::string& what, std::string& error) {
    ptrdiff_t at = node.offset_debug();
    // Text is reported where it starts, not where the line break before it does.
    if (node.type() == pugi::node_pcdata)
      while (at >= 0 && static_cast<size_t>(at) + 1 < text_.size() &&
             (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\r' || text_[at] == '\n'))
        ++at;
    return failAt(at, what, error);
  }

  // Each attribute known and given once.
  bool knownAttributes(pugi::xml_node node, std::initializer_list<const char*> allowed,
                       const std::string& where, std::string& error) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      bool known = false;
      for (const char* name : allowed) known = known || std::strcmp(a.name(), name) == 0;
      if (!known) return fail(node, where + ": unknown attribute '" + a.name() + "'", error);
      // pugixml keeps repeated attributes, and attribute() finds only the first, so a second value
      // would be lost silently. Each attribute is therefore compared with those before it.
      for (pugi::xml_attribute b = node.first_attribute(); b != a; b = b.next_attribute())
        if (std::strcmp(a.name(), b.name()) == 0)
          return fail(node, where + ": attribute '" + a.name() + "' given twice", error);
    }
    return true;
  }

  bool readDefinition(pugi::xml_node def, TypeDef& type, std::string& error) {
    const std::string kind = def.name();
    const bool context = kind == "contextdef";
    if (!context && kind != "effectdef")
      return fail(def, "unknown element '" + kind + "' in 'defdoc'", error);
    type.isContext = context;
    type.library = library_;
    // Read before the attributes are checked, so that the messages that follow can name the
    // definition.
    type.name = def.attribute("type").value();
    if (type.name.empty()) return fail(def, kind + " without a type", error);
    const std::string where = kind + " '" + type.name + "'";
    // knownAttributes below allows `provides` and `options` for both kinds of element, so each is
    // refused here on the kind that may not have it.
    if (!context && def.attribute("provides"))
      return fail(def, where + ": only a contextdef provides a context", error);
    if (context && def.attribute("options"))
      return fail(def, where + ": only an effectdef takes options", error);
    if (!knownAttributes(def, {"type", "compatible", "version", "provides", "options", "state"},
                         where, error))
      return false;
    // Tests that the attribute is present, not that it has a value: compatible="" gets past this
    // check. The same goes for `provides` below.
    for (const char* required : {"compatible", "version"})
      if (!def.attribute(required))
        return fail(def, where + ": no '" + required + "' attribute", error);
    if (context && !def.attribute("provides"))
      return fail(def, where + ": no 'provides' attribute", error);
    type.compatible = def.attribute("compatible").value();
    type.version = def.attribute("version").value();
    type.provides = def.attribute("provides").value();
    type.options = def.attribute("options").value();
    if (pugi::xml_attribute state = def.attribute("state")) {
      std::string reason;
      if (!ParseStateText(state.value(), type.state, reason))
        return fail(def, where + ": state '" + state.value() + "': " + reason, error);
    }
    // Registers the name as well as checking it, so it must be called once per definition.
    if (!newName(def, type.name, where, error)) return false;

    std::vector<PropertyDef> runtime;
    int next = 0;  // the first position in kChildOrder still open
    for (pugi::xml_node child : def.children()) {
      if (child.type() != pugi::node_element)
        return fail(child, where + ": text inside '" + kind + "'", error);
      const std::string name = child.name();
      int position = 0;
      while (position < kChildren && name != kChildOrder[position]) ++position;
      if (position == kChildren)
        return fail(child, where + ": unknown element '" + name + "'", error);
      // After 'init' (position 1) `next` is 2. A 'description' (position 0) is then out of order,
      // and another 'init' is reported as a second one. `next` is above 0 only after a child was
      // stored, so children.back() exists here.
      if (position < next) {
        for (const std::string& seen : type.children)
          if (seen == name) return fail(child, where + ": a second '" + name + "'", error);
        return fail(child,
                    where + ": '" + name + "' after '" + type.children.back() +
                        "'; the order is description, init, runtime, output, help",
                    error);
      }
      next = position + 1;
      type.children.push_back(name);
      if (pugi::xml_attribute a = child.first_attribute())
        return fail(child, where + ": '" + name + "' takes no attributes ('" + a.name() + "')",
                    error);

      if (name == "description" || name == "help") {
        for (pugi::xml_node n : child.children())
          if (n.type() != pugi::node_pcdata)
            return fail(
                n,
                where + ": element '" + n.name() + "' inside '" + name + "', which holds text only",
                error);
        // Gives an empty string for an element without text, so an empty <help/> is still stored
        // as written, unlike an absent one.
        std::string text = child.text().get();
        if (name == "help") {
          type.help = std::move(text);
          continue;
        }
        // A break anywhere counts, even right after the opening tag, since the text is not
        // trimmed.
        if (text.find_first_of("\r\n") != std::string::npos)
          return fail(child, where + ": the description is more than one line", error);
        type.description = std::move(text);
        continue;
      }
      // Runtime properties wait in a list of their own, and are appended to the inputs after the
      // last child.
      std::vector<PropertyDef>& list = name == "init"      ? type.inputs
                                       : name == "runtime" ? runtime
                                                           : type.outputs;
      for (pugi::xml_node p : child.children()) {
        if (p.type() != pugi::node_element)
          return fail(p, where + ": text inside '" + name + "'", error);
        PropertyDef prop;
        prop.section = name;
        if (!readProperty(p, where, prop, error)) return false;
        // Inputs share one set of names across init and runtime, outputs have their own.
        const bool output = name == "output";
        for (const auto* earlier : {&type.inputs, &runtime, &type.outputs}) {
          // Passes over the lists of the other direction: an output is compared with outputs only,
          // an input with both init and runtime.
          if ((earlier == &type.outputs) != output) continue;
          for (const PropertyDef& e : *earlier)
            if (e.name == prop.name)
              return fail(p,
                          where + ": a second " + (output ? "output" : "input") + " named '" +
                              prop.name + "'",
                          error);
        }
        list.push_back(std::move(prop));
      }
    }
    // Appending before numbering makes one sequence: init a, b and runtime c become inputs 0, 1
    // and 2. `section` still tells where each came from.
    for (PropertyDef& p : runtime) type.inputs.push_back(std::move(p));
    for (size_t i = 0; i < type.inputs.size(); ++i)
      type.inputs[i].number = static_cast<uint32_t>(i);
    for (size_t i = 0; i < type.outputs.size(); ++i)
      type.outputs[i].number = static_cast<uint32_t>(i);
    // Has to follow the merge above, because the named input may be a runtime property.
    if (!type.state.input.empty()) {
      const PropertyDef* in = type.findInput(type.state.input);
      if (!in || in->type.kind != ValueKind::kFloat)
        return fail(def, where + ": state 'input:" + type.state.input + "' names no float input",
                    error);
    }
    return true;
  }

  bool readProperty(pugi::xml_node p, const std::string& where, PropertyDef& prop,
                    std::string& error) {
    if (std::strcmp(p.name(), "propertydef") != 0)
      return fail(
          p, where + ": unknown element '" + std::string(p.name()) + "' in '" + prop.section + "'",
          error);
    prop.name = p.attribute("name").value();
    if (prop.name.empty()) return fail(p, where + ": propertydef without a name", error);
    const std::string at = where + ", propertydef '" + prop.name + "'";
    if (!knownAttributes(p, {"name", "type", "default", "description", "max"}, at, error))
      return false;
    if (p.first_child()) return fail(p, at + ": a propertydef is an empty element", error);
    if (!p.attribute("type")) return fail(p, at + ": no type", error);
    std::string reason;
    if (!ParsePropertyType(p.attribute("type").value(), prop.type, reason))
      return fail(p, at + ": " + reason, error);
    if (pugi::xml_attribute d = p.attribute("description")) prop.description = d.value();
    if (pugi::xml_attribute d = p.attribute("default")) {
      // Kept besides the bytes because string and image defaults leave the bytes zero, and because
      // an empty default must differ from none.
      prop.defaultText = d.value();
      if (!ParseDefault(prop.type, *prop.defaultText, prop.defaultValue, reason))
        return fail(p, at + ": " + reason, error);
    }
    if (pugi::xml_attribute m = p.attribute("max")) {
      // The bounds below are read as int32_t, which only an int property's bytes hold.
      if (prop.type.kind != ValueKind::kInt || prop.section == "output")
        return fail(p, at + ": only an int input takes a max", error);
      uint8_t bound[kMaxPlainValue] = {};
      // Reading the bound with ParseDefault holds it to the same written form and range as a
      // default.
      if (!ParseDefault(prop.type, m.value(), bound, reason)) {
        // ParseDefault words its errors for a default; the 8 characters of "default " are swapped,
        // so "default 'x' is not ..." becomes "max 'x' is not ...".
        if (reason.rfind("default ", 0) == 0) reason = "max " + reason.substr(8);
        return fail(p, at + ": " + reason, error);
      }
      int32_t maximum = 0, fallback = 0;
      std::memcpy(&maximum, bound, sizeof maximum);
      // Without a default the bytes are zero, so the bound is compared with 0: max="-1" alone is
      // refused, as is max="5" with default="8".
      std::memcpy(&fallback, prop.defaultValue, sizeof fallback);
      if (maximum < fallback)
        return fail(p, at + ": max " + m.value() + " is less than the default", error);
      prop.maximum = maximum;
    }
    return true;
  }

  // A type name that neither the catalogue nor this document declares yet.
  bool newName(pugi::xml_node def, const std::string& name, const std::string& where,
               std::string& error) {
    if (const TypeDef* earlier = catalogue_.find(name)) {
      std::string what = where + ": type '" + name + "' is already declared";
      // libraryNames may be empty or shorter than the library numbers in use; the message then
      // leaves the declarer out.
      if (earlier->library >= 0 && static_cast<size_t>(earlier->library) < libraryNames_.size())
        what += " by " + libraryNames_[static_cast<size_t>(earlier->library)];
      return fail(def, what, error);
    }
    const int line = lines_.lineOf(def.offset_debug());
    // emplace leaves an existing entry alone, so `it` points at the first declaration and its line
    // can be quoted.
    auto [it, added] = declaredOn_.emplace(name, line);
    if (!added)
      return fail(def,
                  where + ": type '" + name + "' is declared twice (first on line " +
                      std::to_string(it->second) + ")",
                  error);
    return true;
  }

  // A view, like the references below: the text, the catalogue and the names must outlive the
  // reader.
  std::string_view text_;
  LineIndex lines_;
  int library_;
  const Catalogue& catalogue_;
  const std::vector<std::string>& libraryNames_;
  std::unordered_map<std::string, int> declaredOn_;  // type name -> line of its declaration
};

}  // namespace

// Works in two steps: the written form is checked here, then ParseValue converts. The first step
// is needed because ParseValue accepts more, such as exponents, a leading '+' and surrounding
// blanks.
bool ParseDefault(const PropertyType& type, std::string_view text, uint8_t out[kMaxPlainValue],
                  std::string& error) {
  std::memset(out, 0, kMaxPlainValue);
  bool written = true;  // in the written form of the type
  switch (type.kind) {
    case ValueKind::kString:
    // Returns before ParseValue, which refuses these kinds; the caller keeps the text itself.
    case ValueKind::kImage: return true;  // texts and file names
    case ValueKind::kQuaternion:
    case ValueKind::kResource:
    case ValueKind::kPointer: error = "a " + type.text + " property takes no default"; return false;
    case ValueKind::kFloat: written = IsPlainNumber(text); break;
    case ValueKind::kInt: written = IsWholeNumber(text); break;
    case ValueKind::kVector: written = IsNumberList(text, 3); break;
    case ValueKind::kRgba:
    case ValueKind::kAngleAxis: written = IsNumberList(text, 4); break;
    case ValueKind::kEnum: {
      written = false;
      // Compared exactly, because ParseValue below ignores letter case and would take "Red" for
      // "red".
      for (const std::string& name : type.enumNames) written = written || name == text;
      if (!written) {
        error = "default " + Quoted(text) + " is not " + DescribeKind(type) +
                " (as declared, in that letter case)";
        return false;
      }
      break;
    }
  }
  if (!written) {
    error = "default " + Quoted(text) + " is not " + DescribeKind(type) + " in plain decimals";
    if (type.kind != ValueKind::kFloat && type.kind != ValueKind::kInt)
      error += " separated by single blanks";
    return false;
  }
  if (ParseValue(type, text, out, error)) return true;
  error = "default " + error;  // a number out of range
  return false;
}

bool ReadDefinitions(std::string_view text, int library, Catalogue& catalogue, std::string& error,
                     const std::vector<std::string>& libraryNames) {
  std::vector<std::unique_ptr<TypeDef>> types;
  DefinitionReader reader(text, library, catalogue, libraryNames);
  // The catalogue is first touched after the whole document has been read, so a failure in the
  // last definition adds none of the earlier ones.
  if (!reader.read(text, types, error)) return false;  // nothing added yet
  for (auto& t : types) {
    // The pointer is taken before the move empties `t`. The TypeDef itself stays at its address,
    // so the map entry remains good. newName has ruled out duplicates, for which emplace would
    // keep the older entry.
    catalogue.byName.emplace(t->name, t.get());
    catalogue.types.push_back(std::move(t));
  }
  return true;
}

}  // namespace fxe
