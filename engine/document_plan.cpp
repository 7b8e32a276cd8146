// Parsing and checking a demo document into a DocumentPlan.
//
// Sections:
//   1. Messages
//   2. Clocks (first pass over the top level, so elements may name clocks
//      declared after them)
//   3. Elements and their set values (second pass, pre-order)
//   4. Sources (after every name is known, so sources may point forwards)
#include "document_plan.h"

#include <pugixml.hpp>

#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "libs/violib/printable.h"
#include "sdk/definitions/line_index.h"

namespace fxe {

std::string DescribeElement(const ElementPlan& element) {
  std::string s = element.type ? element.type->name : "element";
  if (!element.name.empty()) s += " '" + vio::Printable(element.name) + "'";
  return s;
}

bool LinkCompatible(const PropertyType& output, const PropertyType& input) {
  if (output.text == input.text) return true;
  // A "trivertexarray" value is a geometry list like a "geom" one: no other type differs only in
  // name.
  const auto isGeometry = [](const std::string& t) { return t == "geom" || t == "trivertexarray"; };
  return isGeometry(output.text) && isGeometry(input.text);
}

namespace {

using vio::Printable;

// Deeper nesting than this is refused rather than walked recursively.
constexpr uint32_t kMaxNesting = 256;

struct PendingSource {
  uint32_t element;
  uint32_t input;
  std::string producer;
  std::string output;
  std::string written;
  int line;
};

bool IsBlankText(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

class Planner {
 public:
  // The line index is taken before the parser rewrites `text` in place.
  Planner(std::string_view name, char* text, size_t size, const Catalogue& catalogue,
          DocumentPlan& plan)
      : name_(name),
        text_(text),
        size_(size),
        lines_(std::string_view(text, size)),
        catalogue_(catalogue),
        plan_(plan) {}

  bool run(std::string& error) {
    plan_ = DocumentPlan{};
    plan_.clocks.push_back({"main", 1});
    clockIndex_.emplace("main", 0);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer_inplace(text_, size_);
    if (parsed.status == pugi::status_out_of_memory)
      return failAt(1, "out of memory while reading the XML", error);
    if (!parsed)
      return failAt(lines_.lineOf(parsed.offset),
                    std::string("malformed XML: ") + parsed.description(), error);
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node other = root.next_sibling(); other; other = other.next_sibling()) {
      if (other.type() == pugi::node_element)
        return fail(
            other,
            "a second root element '" + Printable(other.name()) + "'; a document has one 'demo'",
            error);
    }
    if (std::strcmp(root.name(), "demo") != 0)
      return fail(root, "the root element is '" + Printable(root.name()) + "', not 'demo'", error);
    for (pugi::xml_attribute a : root.attributes()) {
      if (std::strcmp(a.name(), "length") != 0)
        return fail(root, "unknown attribute '" + Printable(a.name()) + "' of 'demo'", error);
      if (a != root.attribute("length"))
        return fail(root, "demo: attribute 'length' is given twice", error);
    }
    if (pugi::xml_attribute a = root.attribute("length")) {
      float seconds = 0;
      if (!ParseNumber(a.value(), seconds) || !(seconds > 0))
        return fail(
            root, "demo: length '" + Printable(a.value()) + "' is not a number of seconds above 0",
            error);
      plan_.length = seconds;
    }
    if (!readClocks(root, error)) return false;
    if (!readChildren(root, -1, "document", 0, error)) return false;
    return resolveSources(error);
  }

 private:
  // -------------------------------------------------------------------------
  // 1. Messages
  // -------------------------------------------------------------------------

  int lineOf(pugi::xml_node node) const { return lines_.lineOf(node.offset_debug()); }

  bool failAt(int line, const std::string& what, std::string& error) const {
    error = std::string(name_) + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  bool fail(pugi::xml_node node, const std::string& what, std::string& error) const {
    return failAt(lineOf(node), what, error);
  }

  // Every attribute is one of `allowed`, and none is given twice (the parser keeps both).
  bool onlyAttributes(pugi::xml_node node, std::initializer_list<const char*> allowed,
                      const std::string& where, std::string& error) const {
    uint32_t seen = 0;
    for (pugi::xml_attribute a : node.attributes()) {
      uint32_t bit = 0, k = 0;
      for (const char* n : allowed) {
        if (std::strcmp(a.name(), n) == 0) bit = 1u << k;
        ++k;
      }
      if (!bit)
        return fail(node, where + ": unknown attribute '" + Printable(a.name()) + "'", error);
      if (seen & bit)
        return fail(node, where + ": attribute '" + a.name() + "' is given twice", error);
      seen |= bit;
    }
    return true;
  }

  // -------------------------------------------------------------------------
  // 2. Clocks
  // -------------------------------------------------------------------------

  bool readClocks(pugi::xml_node root, std::string& error) {
    bool mainDeclared = false;
    for (pugi::xml_node c : root.children("clock")) {
      if (!onlyAttributes(c, {"name", "tempo"}, "clock", error)) return false;
      if (c.first_child()) return fail(c, "a clock is an empty element", error);
      std::string name = c.attribute("name").value();
      if (name.empty()) return fail(c, "clock without a name", error);
      float tempo = 1;
      if (pugi::xml_attribute t = c.attribute("tempo")) {
        if (!ParseNumber(t.value(), tempo))
          return fail(c,
                      "clock '" + Printable(name) + "': tempo '" + Printable(t.value()) +
                          "' is not a number",
                      error);
      }
      if (name == "main") {
        // "main" always exists; declaring it only sets its tempo.
        if (mainDeclared) return fail(c, "clock 'main' is declared twice", error);
        mainDeclared = true;
        plan_.clocks[0].tempo = tempo;
        continue;
      }
      if (!clockIndex_.emplace(name, static_cast<uint32_t>(plan_.clocks.size())).second)
        return fail(c, "clock '" + Printable(name) + "' is declared twice", error);
      plan_.clocks.push_back({name, tempo});
    }
    return true;
  }

  // -------------------------------------------------------------------------
  // 3. Elements
  // -------------------------------------------------------------------------

  bool readChildren(pugi::xml_node node, int32_t parent, const std::string& provides,
                    uint32_t depth, std::string& error) {
    for (pugi::xml_node child : node.children()) {
      switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
          if (!IsBlankText(child.value())) {
            const std::string text = child.value();
            const size_t b = text.find_first_not_of(" \t\r\n");
            const size_t l = text.find_last_not_of(" \t\r\n");
            return failAt(
                lines_.lineOf(child.offset_debug() + static_cast<ptrdiff_t>(b)),
                "unexpected text '" + Printable(std::string_view(text).substr(b, l - b + 1)) + "'",
                error);
          }
          continue;
        case pugi::node_element: break;
        default: continue;  // comments, processing instructions
      }
      const std::string tag = child.name();
      if (tag == "clock") {
        if (parent >= 0)
          return fail(child, "a clock belongs at the top level of the document", error);
        continue;  // read in the first pass
      }
      if (tag == "set") {
        if (parent < 0) return fail(child, "'set' outside a context or effect", error);
        continue;  // read by the enclosing element
      }
      if (tag != "context" && tag != "effect")
        return fail(child, "unknown element '" + Printable(tag) + "'", error);
      if (parent >= 0 && !plan_.elements[parent].type->isContext)
        return fail(child,
                    DescribeElement(plan_.elements[parent]) +
                        " is an effect; only a context holds elements",
                    error);
      if (!readElement(child, parent, provides, depth + 1, error)) return false;
    }
    return true;
  }

  bool readElement(pugi::xml_node node, int32_t parent, const std::string& provides, uint32_t depth,
                   std::string& error) {
    const std::string tag = node.name();
    const bool wantContext = tag == "context";
    if (depth > kMaxNesting)
      return fail(node, "elements nested more than " + std::to_string(kMaxNesting) + " deep",
                  error);
    if (depth > plan_.maxDepth) plan_.maxDepth = depth;
    if (!onlyAttributes(node, {"type", "name", "start", "end", "clock"}, tag, error)) return false;

    ElementPlan e;
    e.line = lineOf(node);
    e.parent = parent;
    const std::string typeName = node.attribute("type").value();
    if (typeName.empty()) return fail(node, tag + " without a type", error);
    e.type = catalogue_.find(typeName);
    if (!e.type) return fail(node, "unknown " + tag + " type '" + Printable(typeName) + "'", error);
    if (e.type->isContext != wantContext) {
      return fail(node,
                  "'" + typeName + "' is " + (e.type->isContext ? "a context" : "an effect") +
                      " type; write <" + (e.type->isContext ? "context" : "effect") + " type=\"" +
                      typeName + "\">",
                  error);
    }
    e.name = node.attribute("name").value();
    if (node.attribute("name")) {
      if (e.name.empty()) return fail(node, typeName + ": empty name", error);
      if (e.name.find('.') != std::string::npos)
        return fail(
            node,
            DescribeElement(e) + ": a name must not contain '.' (sources are written name.output)",
            error);
      if (names_.count(e.name)) {
        return fail(node,
                    DescribeElement(e) + ": the name '" + Printable(e.name) +
                        "' is already used on line " +
                        std::to_string(plan_.elements[names_[e.name]].line),
                    error);
      }
    }
    const std::string what = DescribeElement(e);
    if (!PlacementAllowed(*e.type, provides)) {
      std::string where = parent < 0 ? "at the top level of the document"
                                     : "in " + DescribeElement(plan_.elements[parent]) +
                                           (provides.empty() ? " (it provides no context)"
                                                             : " (it provides '" + provides + "')");
      return fail(node,
                  what + " cannot be placed " + where + "; its type is compatible with '" +
                      e.type->compatible + "'",
                  error);
    }
    if (pugi::xml_attribute a = node.attribute("start")) {
      if (!ParseNumber(a.value(), e.start))
        return fail(node, what + ": start '" + Printable(a.value()) + "' is not a number", error);
    }
    if (pugi::xml_attribute a = node.attribute("end")) {
      if (!ParseNumber(a.value(), e.end))
        return fail(node, what + ": end '" + Printable(a.value()) + "' is not a number", error);
      if (!(e.end > e.start))
        return fail(node, what + ": end " + Printable(a.value()) + " is not after its start",
                    error);
    }
    if (pugi::xml_attribute a = node.attribute("clock")) {
      const auto found = clockIndex_.find(a.value());
      if (found == clockIndex_.end())
        return fail(node, what + ": unknown clock '" + Printable(a.value()) + "'", error);
      e.clock = found->second;
    }
    e.inputs.resize(e.type->inputs.size());

    const uint32_t index = static_cast<uint32_t>(plan_.elements.size());
    if (!e.name.empty()) names_[e.name] = index;
    plan_.elements.push_back(std::move(e));
    for (pugi::xml_node s : node.children("set")) {
      if (!readSet(s, index, error)) return false;
    }
    // Inputs that no set names take their declared defaults.
    {
      ElementPlan& self = plan_.elements[index];
      for (size_t i = 0; i < self.inputs.size(); ++i) {
        InputPlan& in = self.inputs[i];
        const PropertyDef& def = self.type->inputs[i];
        if (in.from != InputPlan::From::kNothing || !def.defaultText) continue;
        in.from = InputPlan::From::kDefault;
        in.line = self.line;
        in.text = *def.defaultText;
      }
    }
    const std::string nested =
        plan_.elements[index].type->isContext ? plan_.elements[index].type->provides : "";
    if (!readChildren(node, static_cast<int32_t>(index), nested, depth, error)) return false;
    plan_.elements[index].subtreeEnd = static_cast<uint32_t>(plan_.elements.size());
    return true;
  }

  bool readSet(pugi::xml_node s, uint32_t index, std::string& error) {
    ElementPlan& e = plan_.elements[index];
    const std::string what = DescribeElement(e);
    if (!onlyAttributes(s, {"property", "value", "source"}, what + ": set", error)) return false;
    const std::string property = s.attribute("property").value();
    if (property.empty()) return fail(s, what + ": set without a property", error);
    const PropertyDef* def = e.type->findInput(property);
    if (!def) {
      if (e.type->findOutput(property))
        return fail(s, what + ": '" + property + "' is an output; only inputs can be set", error);
      return fail(s, what + ": no property '" + Printable(property) + "'", error);
    }
    InputPlan& in = e.inputs[def->number];
    const std::string at = what + ": property '" + property + "'";
    if (in.from != InputPlan::From::kNothing) return fail(s, at + " is set twice", error);
    in.line = lineOf(s);

    std::string text;
    for (pugi::xml_node c : s.children()) {
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
        text += c.value();
      else if (c.type() == pugi::node_element)
        return fail(c, at + ": unexpected element '" + Printable(c.name()) + "' inside set", error);
    }
    pugi::xml_attribute value = s.attribute("value");
    pugi::xml_attribute source = s.attribute("source");
    if ((value ? 1 : 0) + (source ? 1 : 0) + (text.empty() ? 0 : 1) > 1)
      return fail(s, at + ": give one of a value attribute, a source attribute or text", error);

    if (source) {
      std::string written = source.value();
      size_t dot = written.rfind('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == written.size())
        return fail(s,
                    at + ": source '" + Printable(written) + "' is not written as element.output",
                    error);
      in.from = InputPlan::From::kSource;
      pending_.push_back(
          {index, def->number, written.substr(0, dot), written.substr(dot + 1), written, in.line});
      return true;
    }
    in.from = InputPlan::From::kSet;
    in.text = value ? value.value() : text;
    // Plain values are checked here, so that a bad one stops the load before any file is read;
    // the loader writes every value from its text (WriteValueText).
    if (def->type.kind == ValueKind::kString) return true;
    if (def->type.kind == ValueKind::kImage || def->type.kind == ValueKind::kResource) {
      // File names: blanks around them are layout, not part of the name.
      const size_t b = in.text.find_first_not_of(" \t\r\n");
      const size_t l = in.text.find_last_not_of(" \t\r\n");
      in.text = b == std::string::npos ? "" : in.text.substr(b, l - b + 1);
      return true;
    }
    std::string reason;
    uint8_t parsed[kMaxPlainValue];
    if (!ParseValue(def->type, in.text, parsed, reason)) return fail(s, at + ": " + reason, error);
    return true;
  }

  // -------------------------------------------------------------------------
  // 4. Sources
  // -------------------------------------------------------------------------

  bool resolveSources(std::string& error) {
    for (const PendingSource& p : pending_) {
      ElementPlan& consumer = plan_.elements[p.element];
      const PropertyDef& input = consumer.type->inputs[p.input];
      const std::string at = DescribeElement(consumer) + ": property '" + input.name +
                             "': source '" + Printable(p.written) + "'";
      auto it = names_.find(p.producer);
      if (it == names_.end())
        return failAt(p.line, at + ": no element named '" + Printable(p.producer) + "'", error);
      const ElementPlan& producer = plan_.elements[it->second];
      const PropertyDef* output = producer.type->findOutput(p.output);
      if (!output)
        return failAt(
            p.line,
            at + ": " + producer.type->name + " has no output '" + Printable(p.output) + "'",
            error);
      if (!LinkCompatible(output->type, input.type)) {
        return failAt(p.line,
                      at + " is of type '" + output->type.text + "', the property of type '" +
                          input.type.text + "'",
                      error);
      }
      InputPlan& in = consumer.inputs[p.input];
      in.sourceElement = it->second;
      in.sourceOutput = output->number;
    }
    return true;
  }

  std::string_view name_;
  char* text_;
  size_t size_;
  LineIndex lines_;
  std::unordered_map<std::string, uint32_t> clockIndex_;  // clock name -> index in plan_.clocks
  const Catalogue& catalogue_;
  DocumentPlan& plan_;
  std::unordered_map<std::string, uint32_t> names_;
  std::vector<PendingSource> pending_;
};

}  // namespace

bool PlanDocumentInPlace(std::string_view documentName, char* text, size_t size,
                         const Catalogue& catalogue, DocumentPlan& plan, std::string& error) {
  Planner planner(documentName, text, size, catalogue, plan);
  return planner.run(error);
}

bool PlanDocument(std::string_view documentName, std::string_view text, const Catalogue& catalogue,
                  DocumentPlan& plan, std::string& error) {
  std::string copy(text);
  return PlanDocumentInPlace(documentName, copy.data(), copy.size(), catalogue, plan, error);
}

}  // namespace fxe
