// Saving a document with the property texts its effects wrote back.
//
// fxe_save_document asks every initialised effect to write its edited state back into its
// properties (message 264: the spline effects put their keys, interpolation type and loop mode
// into their data, type and loop inputs), notes which input values that changed, and writes the
// document source with only those values replaced. Everything else in the source stays byte for
// byte as it was: element and attribute order, comments, blank space, quoting.
//
// Where a changed value goes in the source:
//   <set property="p" value="old"/>      the attribute's text is replaced
//   <set property="p">old</set>          the element's content is replaced
//   <set property="p"/>                  a value attribute is added
//   (no set for p)                       <set property="p" value="new"/> is added as the
//                                        element's first child, on a line of its own (with
//                                        the source's line ends)
// Which values changed: every savable input whose value differs from what the source text gives
// it, as remembered when the document was loaded (after the effects' init) or last saved. So a
// value an effect changed in place (the spline editor's loop points) is saved as well as what
// message 264 wrote back, and values a failed save could not write are written by the next one.
//
// Writing: the file is written to a temporary file beside the target and renamed over it, so a
// failed save leaves the old file as it was. A symbolic link is followed to the file it names,
// which is written and the link kept. A file the user may not write is refused ("read-only:
// ..."), as editors do, rather than replaced. The temporary file is removed on every failure; one
// left by a save that was killed is removed by the next save of the same document, once no
// running process holds it (a writer holds an exclusive lock on its temporary file).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine_internal.h"
#include "libs/markup/markup_text.h"

namespace fxe {
namespace {

uint8_t* ValueOf(FxPropertyRecord* record) {
  return reinterpret_cast<uint8_t*>(record) + FX_VALUE_OFFSET;
}

bool Savable(ValueKind kind) {
  switch (kind) {
    case ValueKind::kFloat:
    case ValueKind::kInt:
    case ValueKind::kString:
    case ValueKind::kVector:
    case ValueKind::kRgba:
    case ValueKind::kAngleAxis:
    case ValueKind::kQuaternion:
    case ValueKind::kEnum: return true;
    default: return false;  // images, resources and pointers are not written back by effects
  }
}

// A value as comparable bytes: the text itself for strings.
std::string_view ValueBytes(const PropertySlot& slot) {
  const uint8_t* value = ValueOf(slot.record);
  if (slot.def->type.kind == ValueKind::kString) {
    const char* text;
    std::memcpy(&text, value, sizeof text);
    return text ? std::string_view(text) : std::string_view();
  }
  return std::string_view(reinterpret_cast<const char*>(value), ValueSize(slot.def->type.kind));
}

std::string Snapshot(const PropertySlot& slot) { return std::string(ValueBytes(slot)); }

// 64-bit FNV-1a of a value's bytes: what the document remembers of each value it saved, so that
// large key texts are not kept twice.
uint64_t ValueHash(const PropertySlot& slot) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : ValueBytes(slot)) {
    h ^= uint8_t(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The slots a save may write: inputs of savable kinds that do not take their value from another
// element's output.
std::vector<bool> SavableSlots(const FxeDocument& doc) {
  std::unordered_set<const uint8_t*> sourced;
  for (const SourceCopy& c : doc.copies) sourced.insert(c.to);
  std::vector<bool> savable(doc.slots.size(), false);
  for (size_t s = 0; s < doc.slots.size(); ++s) {
    const PropertySlot& slot = doc.slots[s];
    savable[s] = slot.def->section != "output" && Savable(slot.def->type.kind) &&
                 !sourced.count(ValueOf(slot.record));
  }
  return savable;
}

void AppendFloat(std::string& out, float f) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, f);
  out.append(buffer, error == std::errc() ? end : buffer);
}

}  // namespace

// The text form of a value, as a default attribute writes it (also fxe_input_text).
std::string TextForm(const PropertySlot& slot) {
  const uint8_t* value = ValueOf(slot.record);
  const PropertyType& type = slot.def->type;
  std::string out;
  int32_t i;
  switch (type.kind) {
    case ValueKind::kString: return Snapshot(slot);
    case ValueKind::kInt: std::memcpy(&i, value, sizeof i); return std::to_string(i);
    case ValueKind::kEnum:
      std::memcpy(&i, value, sizeof i);
      if (i >= 0 && size_t(i) < type.enumNames.size()) return type.enumNames[size_t(i)];
      return std::to_string(i);
    default: {
      const uint32_t count = ValueSize(type.kind) / 4;
      for (uint32_t k = 0; k < count; ++k) {
        float f;
        std::memcpy(&f, value + 4 * k, sizeof f);
        if (k) out += ' ';
        AppendFloat(out, f);
      }
      return out;
    }
  }
}

namespace {

// One replacement of the source: bytes [begin, end) become text.
struct Edit {
  size_t begin, end;
  std::string text;
};

// Where the content of an element that holds only text ends: the "</" of its end tag, past
// comments and CDATA sections.
bool ContentEnd(const std::string& s, size_t from, size_t& end) {
  for (size_t p = from; p < s.size(); ++p) {
    if (s.compare(p, 4, "<!--") == 0) {
      p = s.find("-->", p + 4);
      if (p == std::string::npos) return false;
      p += 2;
    } else if (s.compare(p, 9, "<![CDATA[") == 0) {
      p = s.find("]]>", p + 9);
      if (p == std::string::npos) return false;
      p += 2;
    } else if (s.compare(p, 2, "</") == 0) {
      end = p;
      return true;
    }
  }
  return false;
}

// The context and effect elements in document order, as the loader numbered them.
void CollectElements(pugi::xml_node node, std::vector<pugi::xml_node>& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    if (std::strcmp(name, "context") != 0 && std::strcmp(name, "effect") != 0) continue;
    out.push_back(child);
    CollectElements(child, out);
  }
}

struct Change {
  uint32_t element;
  std::string property;
  std::string text;
};

bool PlanEdits(const std::string& source, const std::string& name,
               const std::vector<Change>& changes, size_t elementCount, std::vector<Edit>& edits,
               std::string& error) {
  pugi::xml_document xml;
  if (!xml.load_buffer(source.data(), source.size())) {
    error = name + ": the document source no longer parses";
    return false;
  }
  std::vector<pugi::xml_node> elements;
  CollectElements(xml.document_element(), elements);
  if (elements.size() != elementCount) {
    error = name + ": the document source does not match the loaded document";
    return false;
  }
  for (const Change& c : changes) {
    pugi::xml_node element = elements[c.element];
    pugi::xml_node set = element.find_child_by_attribute("set", "property", c.property.c_str());
    markup::StartTag tag;
    const ptrdiff_t at = (set ? set : element).offset_debug();
    if (at <= 0 || !markup::ReadStartTag(source, size_t(at) - 1, tag)) {
      error = name + ": cannot find the element of '" + c.property + "' in the source";
      return false;
    }
    const size_t gt = tag.end - 1;  // the start tag's '>'
    if (!set) {
      // A new set element as the first child, with the line ends the source uses.
      const std::string eol = source.find("\r\n") != std::string::npos ? "\r\n" : "\n";
      const std::string indent = markup::IndentAt(source, tag.open);
      const std::string line = "<set property=\"" + markup::Escape(c.property, true) +
                               "\" value=\"" + markup::Escape(c.text, true) + "\"/>";
      if (tag.empty) {
        edits.push_back(
            {gt - 1, gt + 1,
             ">" + eol + indent + "  " + line + eol + indent + "</" + element.name() + ">"});
      } else {
        edits.push_back({gt + 1, gt + 1, eol + indent + "  " + line});
      }
      continue;
    }
    if (const markup::StartTag::Attribute* value = tag.find("value")) {
      edits.push_back({value->valueBegin, value->valueEnd, markup::Escape(c.text, true)});
      continue;
    }
    size_t end = 0;
    if (!tag.empty && ContentEnd(source, gt + 1, end) && end > gt + 1 && set.first_child()) {
      edits.push_back({gt + 1, end, markup::Escape(c.text, false)});
      continue;
    }
    // No value and no text: add the attribute at the end of the start tag.
    const size_t insertAt = tag.empty ? gt - 1 : gt;
    edits.push_back({insertAt, insertAt, " value=\"" + markup::Escape(c.text, true) + "\""});
  }
  return true;
}

std::string ApplyEdits(const std::string& source, std::vector<Edit> edits) {
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(source.size() + 256);
  size_t at = 0;
  for (const Edit& e : edits) {
    out.append(source, at, e.begin - at);
    out += e.text;
    at = e.end;
  }
  out.append(source, at, std::string::npos);
  return out;
}

// The file a save writes for `path`: the file a chain of symbolic links ends at (which need not
// exist yet), or `path` itself. False with a reason for a loop of links.
bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || size_t(n) >= link.size()) {
      error = path + ": cannot follow the link " + target + ": " +
              std::strerror(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    link.resize(size_t(n));
    if (link.empty() || link[0] != '/') {
      const size_t slash = target.rfind('/');
      link = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
    target = link;
  }
  error = path + ": cannot follow the link: " + std::strerror(ELOOP);
  return false;
}

// The directory part of a path ("." for a bare name) and the name part.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files are named NAME.saving-XXXXXX (mkstemp's six characters).
constexpr std::string_view kSavingMark = ".saving-";

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + kSavingMark.size() + 6) return false;
  if (entry.substr(0, name.size()) != name ||
      entry.substr(name.size(), kSavingMark.size()) != kSavingMark)
    return false;
  for (const char c : entry.substr(name.size() + kSavingMark.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Whether `fd` (locked) is still the file at `path`: a cleaner removes a file only while it holds
// its lock, so a writer that got the lock and finds its file still there keeps it.
bool SameFile(int fd, const std::string& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Removes temporary files of `target` that saves killed half-way left behind: regular files of
// the temporary name that no running process holds locked.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string directory = DirectoryOf(target), name = NameOf(target);
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    const std::string path = directory + "/" + entry->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        SameFile(fd, path))
      unlink(path.c_str());
    close(fd);  // releases the lock
  }
  closedir(dir);
}

// A new temporary file beside `target`, created and locked by this process. -1 with errno set.
int CreateTemporary(const std::string& target, std::string& temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = target + std::string(kSavingMark) + "XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Between mkstemp and the lock a cleaner may take the file for a stale one: then it is gone
    // from the directory once we hold the lock, and we make another.
    if (flock(fd, LOCK_EX) == 0 && SameFile(fd, temp)) return fd;
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Writes `bytes` to a temporary file beside `path` (beside the file its links end at) and renames
// it over that file. The new file takes the permissions of the file it replaces (new files: 0666
// less the umask). A file the user may not write is refused.
bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& error) {
  std::string target;
  if (!FollowLinks(path, target, error)) return false;
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && S_ISREG(old.st_mode) &&
      faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    error = "read-only: " + (target == path ? path : path + " (" + target + ")") + ": " +
            std::strerror(errno);
    return false;
  }
  RemoveStaleTemporaries(target);
  std::string temp;
  const int fd = CreateTemporary(target, temp);
  if (fd < 0) {
    error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
    return false;
  }
  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  size_t written = 0;
  while (ok && written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      written += size_t(n);
  }
  if (ok) ok = fsync(fd) == 0;
  int savedErrno = errno;
  if (ok && rename(temp.c_str(), target.c_str()) == 0) {
    close(fd);
    return true;
  }
  if (ok) savedErrno = errno;
  error = path + ": cannot write: " + std::strerror(savedErrno);
  unlink(temp.c_str());
  close(fd);
  return false;
}

}  // namespace

void RememberSavedValues(FxeDocument& doc) {
  const std::vector<bool> savable = SavableSlots(doc);
  doc.savedValues.assign(doc.slots.size(), 0);
  for (size_t s = 0; s < doc.slots.size(); ++s)
    if (savable[s]) doc.savedValues[s] = ValueHash(doc.slots[s]);
}

}  // namespace fxe

namespace {

int SaveDocument(FxeDocument& doc, const char* path) {
  const std::string target = path && *path ? path : doc.name;

  const std::vector<bool> savable = fxe::SavableSlots(doc);
  for (const fxe::Node& node : doc.nodes)
    if (node.initialised) node.library->message(node.effect, FX_MESSAGE_SPLINE_WRITE_BACK, 0);

  // Values that differ from the source text: written back now, changed in place since the last
  // save (the editor's loop points), or left by a save that failed.
  std::vector<fxe::Change> changes;
  for (size_t s = 0; s < doc.slots.size(); ++s)
    if (savable[s] && s < doc.savedValues.size() &&
        fxe::ValueHash(doc.slots[s]) != doc.savedValues[s])
      changes.push_back(
          {doc.slots[s].element, doc.slots[s].def->name, fxe::TextForm(doc.slots[s])});
  std::vector<fxe::Edit> edits;
  std::string error;
  if (!fxe::PlanEdits(doc.source, doc.name, changes, doc.nodes.size(), edits, error)) {
    fxe::SetError(error);
    return 0;
  }
  std::string text = fxe::ApplyEdits(doc.source, std::move(edits));
  if (!fxe::WriteReplacing(target, text, error)) {
    fxe::SetError(error);
    return 0;
  }
  doc.source = std::move(text);
  fxe::RememberSavedValues(doc);
  return 1;
}

}  // namespace

FXE_EXPORT int fxe_save_document(FxeDocument* document, const char* path) {
  if (!document) {
    fxe::SetError("fxe_save_document: no document");
    return 0;
  }
  // No exception crosses the interface: memory that runs out is a failure like any other.
  try {
    return SaveDocument(*document, path);
  } catch (const std::bad_alloc&) {
    fxe::SetError(document->name + ": out of memory while saving the document");
    return 0;
  }
}
