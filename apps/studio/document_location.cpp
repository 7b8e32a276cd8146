// Where the document comes from; see document_location.h.
#include "document_location.h"

#include <sys/stat.h>

#include <filesystem>

#include "vintra/fxengine.h"
#include "libs/violib/violib.h"

namespace studio {

namespace fs = std::filesystem;

std::string DocumentLocation::displayName() const {
  if (!path.empty()) return fs::path(path).filename().string();
  return entry + " (in data.dat, read-only)";
}

namespace {

// True when the archive driver serves `name`.
bool InArchive(const std::string& name) {
  // The driver is selected just for this one open and released before the result is looked at, so
  // a missing entry does not leave it selected for later file access.
  if (!vio_select("kvarn")) return false;
  VioFile* f = vio_open(name.c_str(), "rb");
  vio_end_select("kvarn");
  if (!f) return false;
  vio_close(f);
  return true;
}

}  // namespace

bool LocateDocument(const std::string& given, const std::string& startDirectory,
                    DocumentLocation& location, std::string& error) {
  // Cleared first, so that after a failure no earlier location is left in it.
  location = DocumentLocation{};
  if (given.empty()) {
    error = "no document named";
    return false;
  }
  fs::path file(given);
  if (file.is_relative()) file = fs::path(startDirectory) / file;
  struct stat info;
  if (stat(file.c_str(), &info) == 0) {
    // Something on disk by that name settles the search even when it cannot be used: a directory
    // gives this error and the archive is not asked.
    if (!S_ISREG(info.st_mode)) {
      error = file.string() + ": not a regular file";
      return false;
    }
    location.path = file.lexically_normal().string();
    return true;
  }
  // The archive is asked for the name as given, not for the path joined to startDirectory. The
  // stored entry is normalized, so "./demo.qap" is kept as "demo.qap".
  if (fs::path(given).is_relative() && InArchive(given)) {
    location.entry = fs::path(given).lexically_normal().string();
    return true;
  }
  error = "cannot find " + given + ": neither a file nor an entry of data.dat";
  return false;
}

bool ReadDocumentText(const DocumentLocation& location, std::string& text, std::string& error) {
  void* bytes = nullptr;
  size_t size = 0;
  // Only an archive entry needs the archive driver selected; a file path is loaded without it.
  const bool archive = location.readOnly();
  if (archive && !vio_select("kvarn")) {
    error = location.entry + ": no archive is mounted";
    return false;
  }
  const int ok =
      vio_load_at_most(location.engineName().c_str(), FXE_DOCUMENT_MAX_BYTES, &bytes, &size);
  // Released before the result is checked, so that both outcomes leave the driver deselected.
  if (archive) vio_end_select("kvarn");
  if (!ok) {
    error = std::string("cannot read ") + location.engineName() + ": " + vio_error();
    return false;
  }
  text.assign(static_cast<const char*>(bytes), size);
  // The loaded block belongs to the caller and has to go back through vio_free once its bytes are
  // copied into `text`.
  vio_free(bytes);
  return true;
}

}  // namespace studio
