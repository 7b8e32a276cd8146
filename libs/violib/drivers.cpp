// Driver registry and the general file interface.
//
// Sections: registry (register, find, mount, select) - routing an open - file operations.
//
// Every open goes either to the selected driver or through the mounted ones, highest priority
// first; the file that comes back is wrapped in a VioFile that remembers its driver, so reads,
// seeks and closes reach the driver that opened it.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

// The shared records keep the layout that drivers and plug-ins are built against (64-bit hosts;
// the web build links everything in and lays them out for its 32-bit pointers).
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(VioDriverFile, handle) == 0 && offsetof(VioDriverFile, zero) == 4);
static_assert(offsetof(VioDriverFile, bytes) == 8 && offsetof(VioDriverFile, position) == 16);
static_assert(offsetof(VioDriverFile, size) == 20 && offsetof(VioDriverFile, driver) == 24);
static_assert(offsetof(VioFileDriver, init) == 24 && offsetof(VioFileDriver, describe) == 80);
static_assert(offsetof(VioPixmap, library) == 8 && offsetof(VioPixmap, pixels) == 24);
static_assert(offsetof(VioPackedBlock, packed) == 16 && offsetof(VioPackedBlock, output) == 24);
#endif

// The handle given to callers. vio_close releases both this wrapper and the driver's record with
// vio_free, so a driver's open must return a record from vio_alloc, and its close must not free
// it.
struct VioFile {
  const VioFileDriver* driver;
  VioDriverFile* file;
};

namespace {

struct Mount {
  const VioFileDriver* driver;
  int priority;
  unsigned long order;  // later mounts win among equal priorities
};

struct Registry {
  std::vector<const VioFileDriver*> drivers;
  std::vector<Mount> mounts;                     // kept sorted: tried first comes first
  std::vector<const VioFileDriver*> selections;  // a stack; the back rules
  // Grows with each mount and is not lowered by unmounting, so order values stay distinct.
  unsigned long mountCount = 0;
};

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Names compare case-sensitively, and a null name matches nothing.
const VioFileDriver* FindIn(const Registry& registry, const char* name) {
  for (const VioFileDriver* driver : registry.drivers)
    if (SameName(driver->name, name)) return driver;
  return nullptr;
}

void MountIn(Registry& registry, const VioFileDriver* driver, int priority) {
  // Mounting again moves a driver instead of listing it twice. With A then B mounted at 10, B is
  // tried first; mounting A at 10 again puts A ahead.
  std::erase_if(registry.mounts, [&](const Mount& m) { return m.driver == driver; });
  registry.mounts.push_back({driver, priority, ++registry.mountCount});
  std::stable_sort(registry.mounts.begin(), registry.mounts.end(),
                   [](const Mount& a, const Mount& b) {
                     return a.priority != b.priority ? a.priority > b.priority : a.order > b.order;
                   });
}

// The registry, with the built-in file-system driver registered and mounted on first use.
Registry& SharedRegistry() {
  static Registry instance = [] {
    Registry r;
    r.drivers.push_back(vio::DiskDriver());
    // This works on the local r because SharedRegistry is still initialising its static here;
    // going through vio_mount would enter it again.
    MountIn(r, vio::DiskDriver(), VIO_PRIORITY_DISK);
    return r;
  }();
  return instance;
}

bool ModeWrites(const char* mode) {
  // A null mode counts as reading, while a plus sign anywhere, as in "r+", counts as writing.
  return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'W') || std::strchr(mode, 'a') ||
                  std::strchr(mode, 'A') || std::strchr(mode, '+'));
}

// Asks one driver; a driver that answers with a file is also asked to keep word 1 at 0.
VioFile* OpenWith(const VioFileDriver* driver, const char* path, const char* mode) {
  // A driver without open is treated like one that lacks the file, so routing can go on to the
  // next.
  if (!driver->open) return nullptr;
  VioDriverFile* file = driver->open(path, mode);
  if (!file) return nullptr;
  auto* wrapper = static_cast<VioFile*>(vio_alloc(sizeof(VioFile)));
  if (!wrapper) {
    // Close comes before the free because the driver still needs the record to release what it
    // holds, such as a file descriptor.
    if (driver->close) driver->close(file);
    vio_free(file);
    return nullptr;
  }
  wrapper->driver = driver;
  wrapper->file = file;
  return wrapper;
}

// Runs an announced seek: the announcement, then the offset in the next control call.
bool DriverSeek(VioFile* f, int code, long offset) {
  // The offset travels in an int32_t argument, so a wider long must be refused here or the cast
  // below would change it.
  if (offset < INT32_MIN || offset > INT32_MAX) return false;
  // These two calls must follow each other directly: the driver may keep the announcement in state
  // shared by its files, and would take the next control code on any of them as the offset.
  if (f->driver->control(f->file, code, nullptr) < 0) return false;
  return f->driver->control(f->file, static_cast<int32_t>(offset), nullptr) >= 0;
}

}  // namespace

// ---- registry -------------------------------------------------------------------------------

extern "C" int vio_register_driver(const VioFileDriver* driver) {
  if (!driver || !driver->name || !*driver->name)
    return vio::Fail(0, "register driver: the record or its name is missing");
  Registry& r = SharedRegistry();
  const VioFileDriver* existing = FindIn(r, driver->name);
  // Registering the same record twice succeeds without a second entry. A different record under a
  // taken name is refused, since lookups by name return the first match.
  if (existing == driver) return 1;
  if (existing)
    return vio::Fail(0, "register driver: another driver is already registered as '%s'",
                     driver->name);
  // Only the pointer is kept, so the record must outlive its registration and any file opened
  // through it.
  r.drivers.push_back(driver);
  return 1;
}

extern "C" int vio_unregister_driver(const VioFileDriver* driver) {
  Registry& r = SharedRegistry();
  const auto it = std::find(r.drivers.begin(), r.drivers.end(), driver);
  if (!driver || it == r.drivers.end() || driver == vio::DiskDriver()) return 0;
  r.drivers.erase(it);
  // Mounts and selections hold the same raw pointer and must go with the registration. Files
  // already open keep theirs, so the record is still needed until they are closed.
  std::erase_if(r.mounts, [&](const Mount& m) { return m.driver == driver; });
  std::erase(r.selections, driver);
  return 1;
}

extern "C" const VioFileDriver* vio_find_driver(const char* name) {
  return FindIn(SharedRegistry(), name);
}

extern "C" int vio_mount(const char* name, int priority) {
  Registry& r = SharedRegistry();
  const VioFileDriver* driver = FindIn(r, name);
  if (!driver) return vio::Fail(0, "mount: no driver registered as '%s'", name ? name : "(null)");
  MountIn(r, driver, priority);
  return 1;
}

extern "C" int vio_prepare_select(void) {
  // Selects nothing itself: it clears the error text and returns the number of registered drivers,
  // which is at least 1 because the disk driver cannot be unregistered.
  vio_set_error("%s", "");
  return static_cast<int>(SharedRegistry().drivers.size());
}

extern "C" int vio_select(const char* name) {
  Registry& r = SharedRegistry();
  const VioFileDriver* driver = FindIn(r, name);
  if (!driver) return vio::Fail(0, "select: no driver registered as '%s'", name ? name : "(null)");
  // The same driver may be stacked several times; each selection needs its own vio_end_select.
  r.selections.push_back(driver);
  return 1;
}

extern "C" int vio_end_select(const char* name) {
  auto& selections = SharedRegistry().selections;
  // The search runs from the newest selection down, and the match need not be on top: ending A in
  // A, B, A leaves A, B.
  for (auto it = selections.rbegin(); it != selections.rend(); ++it) {
    if (SameName((*it)->name, name)) {
      // A reverse iterator's base lies one element further on, so stepping once before taking it
      // yields the forward iterator to the matched element.
      selections.erase(std::next(it).base());
      return 1;
    }
  }
  return vio::Fail(0, "end select: '%s' is not selected", name ? name : "(null)");
}

// ---- routing an open ------------------------------------------------------------------------

extern "C" VioFile* vio_open(const char* path, const char* mode) {
  if (!path || !*path) return vio::Fail<VioFile*>(nullptr, "open: empty path");
  if (ModeWrites(mode))
    return vio::Fail<VioFile*>(nullptr, "%s: cannot open with mode '%s': files are read-only", path,
                               mode);
  Registry& r = SharedRegistry();
  // A driver may say why it could not serve the file (a corrupt entry); keep its word.
  vio_set_error("%s", "");
  // A selection is exclusive: when the selected driver has no such file, the mounted drivers are
  // not tried.
  if (!r.selections.empty()) {
    const VioFileDriver* driver = r.selections.back();
    if (VioFile* f = OpenWith(driver, path, mode)) return f;
    if (*vio_error()) return vio::Fail<VioFile*>(nullptr, "%s: %s", path, vio_error());
    return vio::Fail<VioFile*>(nullptr, "%s: not found by the selected driver '%s'", path,
                               driver->name);
  }
  std::string tried;
  for (const Mount& m : r.mounts) {
    // These mounts are reached only through vio_select. They sort to the front, so the loop must
    // skip them and not stop.
    if (m.priority >= VIO_PRIORITY_SELECTED_ONLY) continue;
    if (VioFile* f = OpenWith(m.driver, path, mode)) {
      vio_set_error("%s", "");
      return f;
    }
    // A null result with an error text ends the search, while a silent one passes to the next
    // driver. The disk driver stays silent for a missing path but reports a directory as "not a
    // regular file".
    if (*vio_error()) return vio::Fail<VioFile*>(nullptr, "%s: %s", path, vio_error());
    tried += tried.empty() ? "" : ", ";
    tried += m.driver->name;
  }
  return vio::Fail<VioFile*>(nullptr, "%s: not found (drivers tried: %s)", path,
                             tried.empty() ? "none" : tried.c_str());
}

// ---- file operations ------------------------------------------------------------------------

extern "C" long vio_read(VioFile* f, void* dst, long count) {
  if (!f) return vio::Fail(-1L, "read: no file");
  if (count < 0 || (count > 0 && !dst)) return vio::Fail(-1L, "read: bad buffer or count");
  if (!f->driver->read) return vio::Fail(-1L, "read: driver '%s' cannot read", f->driver->name);
  auto* out = static_cast<uint8_t*>(dst);
  long done = 0;
  // A driver may deliver less than asked, so reading goes on until the count is met or it returns
  // 0. A short result therefore means end of file, whereas a failure returns -1 even after some
  // bytes were copied.
  while (done < count) {
    // Drivers take an int32_t count. Where long is 64 bits, a request for 5,000,000,000 bytes goes
    // out as 2,147,483,647 twice and then 705,032,706, if each piece is filled.
    const long chunk = std::min<long>(count - done, INT32_MAX);
    // Cleared before each driver call so that an older message is not taken for the reason of this
    // failure.
    vio_set_error("%s", "");
    const int32_t got = f->driver->read(f->file, out + done, static_cast<int32_t>(chunk));
    if (got == -2) return vio::Fail(-1L, "read: file not opened for reading");
    // A driver may say why (an archive entry that does not unpack); keep its word.
    if (got < 0 && *vio_error()) return -1L;
    if (got < 0) return vio::Fail(-1L, "read: driver '%s' failed (%d)", f->driver->name, got);
    if (got == 0) break;
    done += got;
  }
  return done;
}

extern "C" int vio_seek(VioFile* f, long offset, int whence) {
  if (!f || !f->driver->control) return vio::Fail(-1, "seek: no file");
  int code;
  switch (whence) {
    case SEEK_SET: code = VIO_CONTROL_SEEK_SET; break;
    case SEEK_CUR: code = VIO_CONTROL_SEEK_CUR; break;
    case SEEK_END: code = VIO_CONTROL_SEEK_END; break;
    default: return vio::Fail(-1, "seek: unknown origin %d", whence);
  }
  // Drivers built on vio_driver_control clamp the target instead of refusing it: seeking to 500 in
  // a 100-byte file succeeds and stands at 100.
  if (!DriverSeek(f, code, offset)) return vio::Fail(-1, "seek: offset %ld refused", offset);
  return 0;
}

extern "C" long vio_tell(VioFile* f) {
  if (!f || !f->driver->control) return vio::Fail(-1L, "tell: no file");
  return f->driver->control(f->file, VIO_CONTROL_TELL, nullptr);
}

extern "C" long vio_size(VioFile* f) {
  if (!f || !f->driver->control) return vio::Fail(-1L, "size: no file");
  return f->driver->control(f->file, VIO_CONTROL_SIZE, nullptr);
}

extern "C" int vio_eof(VioFile* f) {
  if (!f || !f->driver->control) return vio::Fail(-1, "eof: no file");
  // A negative answer from the driver reads as 0, not at the end, so a loop on this alone would
  // not notice the failure.
  return f->driver->control(f->file, VIO_CONTROL_AT_END, nullptr) == 1 ? 1 : 0;
}

extern "C" int vio_close(VioFile* f) {
  if (!f) return vio::Fail(0, "close: no file");
  // The driver closes first, while its record still exists. Both blocks are then freed whatever it
  // answered, so f is invalid even when this returns 0.
  const int result = f->driver->close ? f->driver->close(f->file) : 1;
  vio_free(f->file);
  vio_free(f);
  return result == 1 ? 1 : vio::Fail(0, "close: driver refused");
}

extern "C" int vio_load_at_most(const char* path, size_t limit, void** bytes, size_t* size) {
  if (!bytes || !size) return vio::Fail(0, "load: no place for the result");
  *bytes = nullptr;
  *size = 0;
  VioFile* f = vio_open(path, "rb");
  if (!f) return 0;
  const long total = vio_size(f);
  if (total < 0) {
    vio_close(f);
    return vio::Fail(0, "%s: size unknown", path);
  }
  // The limit is inclusive and is checked before allocating. Negative totals were turned away
  // above, so the cast keeps the value.
  if (static_cast<unsigned long>(total) > limit) {
    vio_close(f);
    return vio::Fail(0, "%s: %ld bytes, more than the %zu this file may have", path, total, limit);
  }
  // One extra byte holds a terminating zero that the reported size leaves out, so text can be used
  // as a C string and an empty file still yields a block. The caller owns the block and releases
  // it with vio_free.
  auto* block = static_cast<uint8_t*>(vio_alloc(static_cast<size_t>(total) + 1));
  if (!block) {
    vio_close(f);
    return vio::Fail(0, "%s: out of memory for its %ld bytes", path, total);
  }
  const long got = vio_read(f, block, total);
  vio_close(f);
  // A short read counts as failure, so the caller gets the whole file or nothing.
  if (got != total) {
    vio_free(block);
    if (got < 0) return vio::Fail(0, "%s: %s", path, vio_error());
    return vio::Fail(0, "%s: read %ld of %ld bytes", path, got, total);
  }
  block[total] = 0;
  *bytes = block;
  *size = static_cast<size_t>(total);
  return 1;
}

extern "C" int vio_load(const char* path, void** bytes, size_t* size) {
  // INT32_MAX is the largest size a driver can report, since its control call returns an int32_t.
  return vio_load_at_most(path, static_cast<size_t>(INT32_MAX), bytes, size);
}
