// The bundled demo shows every effect type the plug-ins can create: a type that is built but
// missing from demo/demo.qap fails here, naming the type.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <set>
#include <string>

#include "sdk/definitions/catalogue.h"
#include "tests/support/plugin_library.h"

namespace {

std::set<std::string> TypesInDocument(const char* path) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(path);
  EXPECT_TRUE(parsed) << path << ": " << parsed.description();
  std::set<std::string> types;
  for (pugi::xpath_node n : doc.select_nodes("//context[@type] | //effect[@type]"))
    types.insert(n.node().attribute("type").value());
  return types;
}

TEST(DemoDocument, UsesEveryCreatableType) {
  const std::set<std::string> used = TypesInDocument(DEMO_DOCUMENT);
  ASSERT_FALSE(used.empty());
  int creatable = 0;
  for (fxtest::PluginLibrary* library : {&fxtest::Mainfx(), &fxtest::Morefx(), &fxtest::Extrafx()}) {
    ASSERT_TRUE(library->loaded()) << library->error();
    fxe::Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(fxe::ReadDefinitions(library->getInfo(), 0, catalogue, error)) << error;
    for (const auto& type : catalogue.types) {
      QfxEffect* effect = library->create(type->name.c_str());
      if (!effect) continue;  // declared, not built yet
      library->dispose(effect);
      ++creatable;
      EXPECT_TRUE(used.count(type->name)) << "the demo does not use the type '" << type->name << "'";
    }
  }
  EXPECT_GT(creatable, 0);
}

}  // namespace
