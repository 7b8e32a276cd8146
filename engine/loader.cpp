// Loading and unloading documents.
//
// Sections:
//   1. Records: one zeroed block, laid out element by element
//   2. Values: set values and defaults written into the records, files read
//   3. Effects: created, bound and initialised in document order
//   4. Unloading
//   5. The C interface: fxe_load_document, fxe_unload_document
//
// Loading reads every file before it creates any effect, so that a missing
// file runs no plug-in code; any failure unloads what was made and leaves the
// message in fxe_last_error.
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "document_plan.h"
#include "engine_internal.h"
#include "libs/violib/violib.h"

namespace fxe {
namespace {

uint32_t RecordBytes(const PropertyDef& def) { return 8 + ((ValueSize(def.type.kind) + 7) & ~7u); }

uint8_t* ValueOf(FxPropertyRecord* record) {
  return reinterpret_cast<uint8_t*>(record) + FX_VALUE_OFFSET;
}

uint32_t NextTag() {
  static std::atomic<uint32_t> tags{0x5eed0001u};
  return tags++;
}

std::string At(const FxeDocument& doc, int line) {
  return doc.name + ":" + std::to_string(line) + ": ";
}

// Where each element's records start in the slots.
struct ElementRecords {
  uint32_t firstInput = 0;  // slot of input 0; outputs follow the inputs
  FxContextRecord* context = nullptr;
};

// ---------------------------------------------------------------------------
// 1. Records
// ---------------------------------------------------------------------------

void LayOutRecords(FxeDocument& doc, const DocumentPlan& plan,
                   std::vector<ElementRecords>& records) {
  size_t bytes = sizeof(FxContextRecord);  // the document's own context record
  size_t slotCount = 0;
  for (const ElementPlan& e : plan.elements) {
    for (const PropertyDef& p : e.type->inputs) bytes += RecordBytes(p);
    for (const PropertyDef& p : e.type->outputs) bytes += RecordBytes(p);
    bytes += sizeof(FxContextRecord);
    slotCount += e.type->inputs.size() + e.type->outputs.size();
  }
  doc.recordBlock.reset(new uint64_t[bytes / 8]());
  uint8_t* next = reinterpret_cast<uint8_t*>(doc.recordBlock.get());
  auto contextRecord = [&] {
    auto* r = reinterpret_cast<FxContextRecord*>(next);
    const RecordHeader header{kContextSlot, doc.tag};
    std::memcpy(r->engineHeader, &header, sizeof header);
    next += sizeof(FxContextRecord);
    return r;
  };
  doc.documentContext = contextRecord();
  doc.slots.reserve(slotCount);
  records.resize(plan.elements.size());
  for (size_t i = 0; i < plan.elements.size(); ++i) {
    const ElementPlan& e = plan.elements[i];
    records[i].firstInput = static_cast<uint32_t>(doc.slots.size());
    auto add = [&](const PropertyDef& def) {
      auto* r = reinterpret_cast<FxPropertyRecord*>(next);
      const RecordHeader header{static_cast<uint32_t>(doc.slots.size()), doc.tag};
      std::memcpy(r->engineHeader, &header, sizeof header);
      doc.slots.push_back({r, &def, static_cast<uint32_t>(i)});
      next += RecordBytes(def);
    };
    for (const PropertyDef& p : e.type->inputs) add(p);
    for (const PropertyDef& p : e.type->outputs) add(p);
    records[i].context = contextRecord();
  }
}

// ---------------------------------------------------------------------------
// 2. Values
// ---------------------------------------------------------------------------

// Writes one input's value from its text form. Declared defaults that name a
// file which cannot be read leave the value empty: the author never wrote
// that name. A file the document names must be there.
bool WriteInput(FxeDocument& doc, const ElementPlan& e, const PropertyDef& def, const InputPlan& in,
                FxPropertyRecord* record, std::string& error) {
  const bool fromSet = in.from == InputPlan::From::kSet;
  std::string reason;
  if (WriteValueText(doc, def.type, in.text, ValueOf(record), reason) || !fromSet) return true;
  error = At(doc, in.line) + DescribeElement(e) + ": property '" + def.name + "': " + reason;
  return false;
}

bool FillValues(FxeDocument& doc, const DocumentPlan& plan,
                const std::vector<ElementRecords>& records, std::string& error) {
  for (size_t i = 0; i < plan.elements.size(); ++i) {
    const ElementPlan& e = plan.elements[i];
    Node& node = doc.nodes[i];
    node.copyBegin = static_cast<uint32_t>(doc.copies.size());
    for (size_t k = 0; k < e.inputs.size(); ++k) {
      const InputPlan& in = e.inputs[k];
      const PropertyDef& def = e.type->inputs[k];
      FxPropertyRecord* record = doc.slots[records[i].firstInput + k].record;
      switch (in.from) {
        case InputPlan::From::kNothing: break;  // zero, the null text pointer, null
        case InputPlan::From::kSource: {
          const ElementPlan& producer = plan.elements[in.sourceElement];
          const uint32_t slot = records[in.sourceElement].firstInput +
                                static_cast<uint32_t>(producer.type->inputs.size()) +
                                in.sourceOutput;
          doc.copies.push_back(
              {ValueOf(record), ValueOf(doc.slots[slot].record), ValueSize(def.type.kind)});
          break;
        }
        default:
          if (!WriteInput(doc, e, def, in, record, error)) return false;
      }
      // A string input that nothing set reads as the empty text, never null.
      if (def.type.kind == ValueKind::kString && in.from == InputPlan::From::kNothing) {
        static const char kEmptyText[] = "";
        const char* empty = kEmptyText;
        std::memcpy(ValueOf(record), &empty, sizeof empty);
      }
    }
    node.copyEnd = static_cast<uint32_t>(doc.copies.size());
  }
  return true;
}

// ---------------------------------------------------------------------------
// 3. Effects
// ---------------------------------------------------------------------------

void CopySources(FxeDocument& doc, const Node& node) {
  for (uint32_t c = node.copyBegin; c < node.copyEnd; ++c) {
    const SourceCopy& copy = doc.copies[c];
    std::memcpy(copy.to, copy.from, copy.bytes);
  }
}

bool CreateEffects(FxeDocument& doc, const DocumentPlan& plan,
                   const std::vector<ElementRecords>& records, std::string& error) {
  const FxePluginSet& set = *doc.plugins;
  for (size_t i = 0; i < plan.elements.size(); ++i) {
    const ElementPlan& e = plan.elements[i];
    Node& node = doc.nodes[i];
    node.effect = node.library->create(e.type->name.c_str());
    if (!node.effect) {
      error = At(doc, e.line) + DescribeElement(e) + ": type '" + e.type->name +
              "' is declared by " + set.libraries[e.type->library].file + " but cannot be created";
      return false;
    }
  }
  for (size_t i = 0; i < plan.elements.size(); ++i) {
    const ElementPlan& e = plan.elements[i];
    const Node& node = doc.nodes[i];
    const Library& lib = *node.library;
    uint32_t slot = records[i].firstInput;
    for (uint32_t k = 0; k < e.type->inputs.size(); ++k)
      lib.property(node.effect, FX_BIND_INPUT, k, doc.slots[slot++].record);
    for (uint32_t k = 0; k < e.type->outputs.size(); ++k)
      lib.property(node.effect, FX_BIND_OUTPUT, k, doc.slots[slot++].record);
    lib.property(node.effect, FX_BIND_THIS_CONTEXT, 0, records[i].context);
    lib.property(
        node.effect, FX_BIND_PARENT_CONTEXT, 0,
        e.parent < 0 ? doc.documentContext : records[static_cast<size_t>(e.parent)].context);
  }
  for (size_t i = 0; i < plan.elements.size(); ++i) {
    Node& node = doc.nodes[i];
    CopySources(doc, node);
    running = {&doc, static_cast<uint32_t>(i)};
    TakeRunningFailure();  // a note left from a render does not belong to this init
    const int32_t initialised = node.library->init(node.effect, &doc.host);
    running = {};
    const std::string why = TakeRunningFailure();
    if (!doc.fault.empty()) {  // a fault the host took: the document does not load
      error = doc.fault;
      return false;
    }
    if (initialised == 0) {
      const ElementPlan& e = plan.elements[i];
      error =
          At(doc, e.line) + DescribeElement(e) + ": init failed" + (why.empty() ? "" : ": " + why);
      return false;
    }
    node.initialised = true;
  }
  return true;
}

}  // namespace

FxeDocument* BuildDocument(const std::string& name, FxePluginSet* plugins,
                           const DocumentPlan& plan) {
  auto* doc = new FxeDocument;
  doc->name = name;
  doc->tag = NextTag();
  doc->plugins = plugins;
  plugins->documents++;
  BindHostServices(*doc);
  for (const ClockPlan& c : plan.clocks) doc->clocks.push_back({c.name, 0.0, c.tempo});
  doc->length = plan.length > 0 ? double(plan.length) : FXE_DEFAULT_LENGTH;
  doc->contextStack.resize(plan.maxDepth + 1);

  doc->nodes.resize(plan.elements.size());
  doc->lines.reserve(plan.elements.size());
  doc->labels.reserve(plan.elements.size());
  for (size_t i = 0; i < plan.elements.size(); ++i) {
    const ElementPlan& e = plan.elements[i];
    Node& node = doc->nodes[i];
    node.library = &plugins->libraries[e.type->library];
    node.type = e.type;
    node.render = node.library->render;
    node.postRender = e.type->isContext ? node.library->postRender : nullptr;
    node.start = e.start;
    node.end = e.end;
    node.clock = e.clock;
    node.subtreeEnd = e.subtreeEnd;
    node.receivesMessages = e.type->receivesMessages();
    doc->lines.push_back(static_cast<uint32_t>(e.line));
    doc->labels.push_back(DescribeElement(e));
  }

  std::vector<ElementRecords> records;
  LayOutRecords(*doc, plan, records);
  std::string error;
  if (!FillValues(*doc, plan, records, error) || !CreateEffects(*doc, plan, records, error)) {
    DestroyDocument(doc);
    SetError(error);
    return nullptr;
  }
  return doc;
}

// ---------------------------------------------------------------------------
// 4. Unloading
// ---------------------------------------------------------------------------

void DestroyDocument(FxeDocument* doc) {
  // Elements that are still active stop first (a stream player falls silent),
  // then every effect goes, nested ones before their contexts.
  for (size_t i = doc->nodes.size(); i-- > 0;) {
    Node& node = doc->nodes[i];
    if (!node.effect || !node.active) continue;
    node.library->stop(node.effect);
    if (node.receivesMessages) node.library->message(node.effect, FX_MESSAGE_STOP_STREAM, 0);
    node.active = false;
  }
  for (size_t i = doc->nodes.size(); i-- > 0;) {
    Node& node = doc->nodes[i];
    if (node.effect) node.library->dispose(node.effect);
    node.effect = nullptr;
  }
  ReleaseFiles(*doc);
  FxePluginSet* plugins = doc->plugins;
  delete doc;
  if (plugins && --plugins->documents == 0 && plugins->released) ReleasePluginSet(plugins);
}

}  // namespace fxe

// ---------------------------------------------------------------------------
// 5. The C interface
// ---------------------------------------------------------------------------

namespace {

FxeDocument* LoadDocument(const char* path, FxePluginSet* plugins) {
  void* bytes = nullptr;
  size_t size = 0;
  if (!vio_load_at_most(path, FXE_DOCUMENT_MAX_BYTES, &bytes, &size)) {
    fxe::SetError(std::string(path) + ": cannot read: " + vio_error());
    return nullptr;
  }
  std::string source(static_cast<const char*>(bytes), size);  // kept for fxe_save_document
  fxe::DocumentPlan plan;
  std::string error;
  // The plan is read from the loaded bytes in place: the parser makes no copy of its own.
  const bool planned = fxe::PlanDocumentInPlace(path, static_cast<char*>(bytes), size,
                                                plugins->catalogue, plan, error);
  vio_free(bytes);
  if (!planned) {
    fxe::SetError(error);
    return nullptr;
  }
  FxeDocument* document = fxe::BuildDocument(path, plugins, plan);
  if (document) {
    document->source = std::move(source);
    fxe::RememberSavedValues(*document);
  }
  return document;
}

}  // namespace

FXE_EXPORT FxeDocument* fxe_load_document(const char* path, FxePluginSet* plugins) {
  if (!path || !plugins) {
    fxe::SetError(std::string("fxe_load_document: ") +
                  (path ? "no plug-in set" : "no document path"));
    return nullptr;
  }
  if (plugins->released) {
    fxe::SetError(std::string(path) + ": the plug-in set is being unloaded");
    return nullptr;
  }
  // No exception crosses the interface: memory that runs out is a failure like any other.
  try {
    return LoadDocument(path, plugins);
  } catch (const std::bad_alloc&) {
    fxe::SetError(std::string(path) + ": out of memory while loading the document");
    return nullptr;
  }
}

FXE_EXPORT void fxe_unload_document(FxeDocument* document) {
  if (document) fxe::DestroyDocument(document);
}
