// The bundled demo shows every effect type the plug-ins can create: a type that is built but
// missing from demo/demo.qap fails here, naming the type; and every effect that draws a list
// (geometry, triangles, a grid) is given one, so no effect sits in the demo drawing nothing.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sdk/definitions/catalogue.h"
#include "tests/support/plugin_library.h"

namespace {

// Collects the distinct type names of context and effect elements at any depth. A failed load is
// recorded without stopping here; the caller's check for an empty set ends the test.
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
  for (fxtest::PluginLibrary* library :
       {&fxtest::Mainfx(), &fxtest::Morefx(), &fxtest::Extrafx(), &fxtest::Shaderfx()}) {
    ASSERT_TRUE(library->loaded()) << library->error();
    fxe::Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(fxe::ReadDefinitions(library->getInfo(), 0, catalogue, error)) << error;
    for (const auto& type : catalogue.types) {
      // Creating an instance is the probe for whether a declared type is built. The instance goes
      // straight back to the library that made it.
      QfxEffect* effect = library->create(type->name.c_str());
      if (!effect) continue;  // declared, not built yet
      library->dispose(effect);
      ++creatable;
      EXPECT_TRUE(used.count(type->name))
          << "the demo does not use the type '" << type->name << "'";
    }
  }
  // Without this the test would pass with nothing checked if every create call returned null.
  EXPECT_GT(creatable, 0);
}

TEST(DemoDocument, EveryListAnEffectDrawsIsConnected) {
  // All the catalogues are read before the walk, because an element may name a type from any of
  // the plug-ins.
  std::vector<std::unique_ptr<fxe::Catalogue>> catalogues;
  for (fxtest::PluginLibrary* library :
       {&fxtest::Mainfx(), &fxtest::Morefx(), &fxtest::Extrafx(), &fxtest::Shaderfx()}) {
    ASSERT_TRUE(library->loaded()) << library->error();
    auto& catalogue = catalogues.emplace_back(std::make_unique<fxe::Catalogue>());
    std::string error;
    ASSERT_TRUE(fxe::ReadDefinitions(library->getInfo(), 0, *catalogue, error)) << error;
  }
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(DEMO_DOCUMENT));
  int lists = 0;
  for (pugi::xpath_node n : doc.select_nodes("//context[@type] | //effect[@type]")) {
    const pugi::xml_node element = n.node();
    const fxe::TypeDef* type = nullptr;
    // The first catalogue that knows the type wins; the rest are skipped once it is found.
    for (const auto& c : catalogues)
      if (!type) type = c->find(element.attribute("type").value());
    ASSERT_NE(type, nullptr) << element.attribute("type").value();
    for (const fxe::PropertyDef& input : type->inputs) {
      const std::string& t = input.type.text;
      // Other inputs may be left unconnected, so only these three list types are counted and
      // checked.
      if (t != "geom" && t != "trivertexarray" && t != "float-grid") continue;
      ++lists;
      const pugi::xml_node set =
          element.find_child_by_attribute("set", "property", input.name.c_str());
      // Needs a set child that names this input and has a source attribute; one without a source
      // does not count. Only the attribute's presence is checked, not what it refers to.
      EXPECT_TRUE(set && set.attribute("source"))
          << type->name << " '" << element.attribute("name").value() << "': '" << input.name
          << "' is not connected";
    }
  }
  // Guards against passing because no list input was met.
  EXPECT_GT(lists, 0);
}

}  // namespace
