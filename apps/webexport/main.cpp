// vintra-webexport DEMO_DIR OUT_DIR: writes the demo of DEMO_DIR as a static folder any web server
// serves: the web player's page, script and program (from web/ beside this program), and the
// demo's archive data.dat (DEMO_DIR's own, or its loose files packed).
//
// The demo's document is checked against the plug-ins of DEMO_DIR/effects/ and this program's
// own effects/ as the player checks it; a type whose plug-in the web player does not contain
// (web/plugins.txt lists those it does) refuses the export with the plug-in's name, and types the
// web player declares but does not draw yet are named in a warning.
//
// Exit status: 0 written, 1 refused or failed (the reason on standard error), 2 a bad command
// line. Standard output: the folder written.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "libs/archive/archive_driver.h"
#include "libs/archive/archive_writer.h"
#include "libs/violib/violib.h"
#include "vintra/fxengine.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "usage: vintra-webexport DEMO_DIR OUT_DIR\n";
// The web player's files, all copied.
const char* const kPlayerFiles[] = {"index.html", "page.js", "webplayer.js", "webplayer.wasm"};

int Fail(const std::string& text) {
  std::fprintf(stderr, "vintra-webexport: %s\n", text.c_str());
  return 1;
}

std::string ReadFile(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ok = static_cast<bool>(in) || in.eof();
  return text.str();
}

// What the web player contains: "plugin mainfx.so" and "notbuilt text" lines.
struct WebPlayer {
  std::set<std::string> plugins;
  std::set<std::string> notBuilt;
};

bool ReadWebPlayer(const fs::path& dir, WebPlayer& web, std::string& error) {
  bool ok = false;
  const std::string text = ReadFile(dir / "plugins.txt", ok);
  if (!ok || text.empty()) {
    error = "no web player at " + dir.string() + " (build it with scripts/build-web)";
    return false;
  }
  std::istringstream lines(text);
  for (std::string kind, name; lines >> kind >> name;) {
    if (kind == "plugin") web.plugins.insert(name);
    if (kind == "notbuilt") web.notBuilt.insert(name);
  }
  for (const char* file : kPlayerFiles) {
    if (!fs::is_regular_file(dir / file)) {
      error = "the web player at " + dir.string() + " lacks " + file;
      return false;
    }
  }
  return true;
}

// The document's text: the loose demo.qap, else the one in data.dat.
bool ReadDocument(const fs::path& demo, std::string& text, std::string& error) {
  bool ok = false;
  if (fs::is_regular_file(demo / "demo.qap")) {
    text = ReadFile(demo / "demo.qap", ok);
    if (!ok) error = (demo / "demo.qap").string() + ": can't be read";
    return ok;
  }
  // The archive driver reads data.dat in the working directory, as the player has it.
  const fs::path before = fs::current_path();
  fs::current_path(demo);
  const VioFileDriver* driver = kvarn_driver();
  char keepPaths[] = "-r";
  char* args[] = {keepPaths, nullptr};
  void* bytes = nullptr;
  size_t size = 0;
  if (!vio_register_driver(driver) || !vio_mount("kvarn", VIO_PRIORITY_ARCHIVE) ||
      !driver->init(args)) {
    error = std::string("Can't read the archive data.dat: ") + vio_error();
  } else if (!vio_load("demo.qap", &bytes, &size)) {
    error = std::string("data.dat has no demo.qap: ") + vio_error();
  } else {
    text.assign(static_cast<const char*>(bytes), size);
    vio_free(bytes);
    ok = true;
  }
  fs::current_path(before);
  return ok;
}

// Packs the loose files of a demo folder (all but effects/) into out, as "vio pack" does.
bool PackFolder(const fs::path& demo, const fs::path& out, std::string& error) {
  std::vector<kvarn::PackSource> sources;
  for (auto it = fs::recursive_directory_iterator(demo); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path relative = fs::relative(it->path(), demo);
    if (it->is_directory() && relative == "effects") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) sources.push_back({relative.generic_string(), it->path().string()});
  }
  std::sort(sources.begin(), sources.end(),
            [](const kvarn::PackSource& a, const kvarn::PackSource& b) { return a.name < b.name; });
  return kvarn::WriteArchive(out.string(), sources, kvarn::kDefaultLevel, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const fs::path demo = fs::absolute(argv[1]);
  const fs::path out = fs::absolute(argv[2]);
  std::error_code ec;
  const fs::path program = fs::canonical("/proc/self/exe", ec).parent_path();
  if (!fs::is_directory(demo)) return Fail(demo.string() + ": not a directory");

  WebPlayer web;
  std::string error;
  if (!ReadWebPlayer(program / "web", web, error)) return Fail(error);

  std::string text;
  if (!ReadDocument(demo, text, error)) return Fail(demo.string() + ": " + error);

  // The plug-ins as the player finds them: the demo's effects/, then this program's own.
  std::vector<std::string> dirs;
  if (fs::is_directory(demo / "effects")) dirs.push_back((demo / "effects").string());
  if (fs::is_directory(program / "effects") &&
      !(fs::is_directory(demo / "effects") &&
        fs::equivalent(program / "effects", demo / "effects", ec)))
    dirs.push_back((program / "effects").string());
  if (dirs.empty())
    return Fail("no effects/ directory in " + demo.string() + " or beside this program");
  std::vector<const char*> names;
  for (const std::string& d : dirs) names.push_back(d.c_str());
  FxePluginSet* plugins = fxe_load_plugin_dirs(names.data(), static_cast<int>(names.size()));
  if (!plugins) return Fail(std::string("PLUGIN ERROR: ") + fxe_last_error());
  if (!fxe_check_document_text("demo.qap", text.data(), text.size(), plugins)) {
    const std::string why = fxe_last_error();
    fxe_unload_plugins(plugins);
    return Fail(std::string("DOCUMENT ERROR: ") + why);
  }

  // Every type the document names, by the plug-in that declares it.
  pugi::xml_document xml;
  xml.load_buffer(text.data(), text.size());
  std::map<std::string, std::set<std::string>> missing;  // plug-in -> its types the demo uses
  std::set<std::string> notDrawn;
  for (const pugi::xpath_node& node : xml.select_nodes("//*[@type]")) {
    const std::string type = node.node().attribute("type").value();
    const int index = fxe_find_type(plugins, type.c_str());
    FxeTypeInfo info{};
    if (index < 0 || !fxe_type_info(plugins, index, &info)) continue;  // not an element's type
    if (!web.plugins.count(info.library))
      missing[info.library].insert(type);
    else if (web.notBuilt.count(type))
      notDrawn.insert(type);
  }
  fxe_unload_plugins(plugins);
  if (!missing.empty()) {
    std::string list;
    for (const auto& [plugin, types] : missing) {
      std::string typeList;
      for (const std::string& t : types) typeList += (typeList.empty() ? "" : ", ") + t;
      list += (list.empty() ? "" : "; ") + plugin + " (" + typeList + ")";
    }
    return Fail("the demo uses plug-ins the web player does not contain: " + list);
  }

  fs::create_directories(out, ec);
  if (ec) return Fail(out.string() + ": " + ec.message());
  for (const char* file : kPlayerFiles) {
    fs::copy_file(program / "web" / file, out / file, fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail((out / file).string() + ": " + ec.message());
  }
  if (fs::is_regular_file(demo / "data.dat")) {
    fs::copy_file(demo / "data.dat", out / "data.dat", fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail((out / "data.dat").string() + ": " + ec.message());
  } else if (!PackFolder(demo, out / "data.dat", error)) {
    return Fail(error);
  }
  if (!notDrawn.empty()) {
    std::string list;
    for (const std::string& t : notDrawn) list += (list.empty() ? "" : ", ") + t;
    std::fprintf(stderr,
                 "vintra-webexport: warning: the web player does not draw these types yet: %s\n",
                 list.c_str());
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
