/*
 * Fetches a plug-in's definition text on first request and keeps the result, success or failure,
 * for later requests.
 */
#include "plugin_documents.h"

#include <map>

#include "support/plugin_library.h"

namespace fxtest {

namespace {

PluginDocument Load(const std::string& library) {
  PluginDocument doc;
  doc.library = library;
  PluginLibrary* lib = library == "mainfx"  ? &Mainfx()
                       : library == "morefx" ? &Morefx()
                       : library == "extrafx" ? &Extrafx()
                                              : nullptr;
  if (!lib) {
    doc.error = library + ": not a plug-in of this system";
    return doc;
  }
  if (!lib->loaded()) {
    doc.error = lib->error();
    return doc;
  }
  if (!lib->getInfo) {
    doc.error = library + ": no qfxGetInfo export";
    return doc;
  }
  doc.text = lib->getInfo();
  if (!doc.text) {
    doc.error = library + ": qfxGetInfo returned null";
    return doc;
  }
  // The prefix names the library, and a non-empty error marks the catalogue as incomplete.
  if (!ReadCatalogue(doc.text, doc.catalogue, doc.error)) doc.error = library + ": " + doc.error;
  return doc;
}

}  // namespace

const PluginDocument& DocumentOfPlugin(const std::string& library) {
  // Map nodes do not move on insertion, so references already handed out stay valid when another
  // library's document is added.
  static std::map<std::string, PluginDocument> documents;
  auto it = documents.find(library);
  if (it == documents.end()) it = documents.emplace(library, Load(library)).first;
  return it->second;
}

}  // namespace fxtest
