// plugin_documents.h - the definition document of each real plug-in, fetched
// through its qfxGetInfo export and read once per test program.
#ifndef FX_TESTS_DEFINITIONS_PLUGIN_DOCUMENTS_H
#define FX_TESTS_DEFINITIONS_PLUGIN_DOCUMENTS_H

#include <string>

#include "catalogue.h"

namespace fxtest {

struct PluginDocument {
  std::string library;         // "mainfx", "morefx" or "extrafx"
  const char* text = nullptr;  // what qfxGetInfo returned; owned by the library
  Catalogue catalogue;         // the text read, when `error` is empty
  std::string error;           // why the library or its document could not be read
};

// The document of one of the three plug-ins. The libraries stay loaded for the
// test program's lifetime, so `text` stays valid.
const PluginDocument& DocumentOfPlugin(const std::string& library);

}  // namespace fxtest
#endif
