// vio: archives and images through the file library.
//
//   vio pack [--level N] [--exclude PATTERN]... OUT.dat FILE|DIR...
//   vio list ARCHIVE
//   vio cat ARCHIVE NAME
//   vio image FILE OUT.png
//
//   vio --help | -h                          this usage, on standard output
//
// Exit status: 0 done, 1 failure (with a message on standard error), 2 bad command line (the
// usage on standard error).
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <new>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "libs/archive/archive_driver.h"
#include "libs/archive/archive_writer.h"
#include "libs/violib/violib.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: vio pack [--level N (zstd, default 9)] [--exclude PATTERN]... OUT.dat FILE|DIR...\n"
    "       vio list ARCHIVE\n"
    "       vio cat ARCHIVE NAME\n"
    "       vio image FILE OUT.png\n"
    "       vio --help\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "vio: %s\n", message.c_str());
  return 1;
}

// ---- pack ----------------------------------------------------------------------------------

bool Excluded(const std::string& name, const std::vector<std::string>& patterns) {
  const std::string base = fs::path(name).filename().string();
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
    return fnmatch(p.c_str(), name.c_str(), 0) == 0 || fnmatch(p.c_str(), base.c_str(), 0) == 0;
  });
}

int Pack(int argc, char** argv) {
  int level = kvarn::kDefaultLevel;
  std::vector<std::string> patterns;
  int i = 0;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
      level = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--exclude") == 0 && i + 1 < argc) {
      patterns.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (argc - i < 2) return Usage();
  const std::string out = argv[i++];
  std::error_code ec;
  const fs::path outPath = fs::weakly_canonical(out, ec);

  std::vector<kvarn::PackSource> sources;
  for (; i < argc; ++i) {
    const fs::path given = argv[i];
    if (fs::is_directory(given, ec)) {
      for (auto it = fs::recursive_directory_iterator(given, ec); !ec && it != fs::end(it);
           it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (fs::weakly_canonical(it->path(), ec) == outPath) continue;  // the archive itself
        const std::string name = it->path().lexically_relative(given).generic_string();
        if (!Excluded(name, patterns)) sources.push_back({name, it->path().string()});
      }
      if (ec) return Failure(given.string() + ": " + ec.message());
    } else if (fs::is_regular_file(given, ec)) {
      const std::string name = given.filename().string();
      if (!Excluded(name, patterns)) sources.push_back({name, given.string()});
    } else {
      return Failure(given.string() + ": no such file or directory");
    }
  }
  std::sort(sources.begin(), sources.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  // The reader finds the first entry of a name, ignoring case and "/" versus "\": a second
  // entry that matches the same paths could never be read.
  std::set<std::string> keys;
  for (const auto& source : sources)
    if (!keys.insert(kvarn::MatchKey(source.name)).second)
      return Failure(source.path + ": another file has the name '" + source.name +
                     "' when case and slashes are ignored");
  std::string error;
  if (!kvarn::WriteArchive(out, sources, level, error)) return Failure(error);
  return 0;
}

// ---- list, cat -----------------------------------------------------------------------------

int List(int argc, char** argv) {
  if (argc != 1) return Usage();
  std::vector<kvarn::Entry> entries;
  std::string error;
  if (!kvarn::ReadDirectory(argv[0], entries, error)) return Failure(error);
  for (const auto& e : entries)
    std::printf("%s\t%u\t%u\n", e.name.c_str(), e.unpackedSize, e.packedSize);
  return 0;
}

int Cat(int argc, char** argv) {
  if (argc != 2) return Usage();
  // The entry's bytes must go to standard output alone, whatever the libraries print, so the
  // C library's stdout is pointed at standard error and the bytes written to the saved descriptor.
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  if (out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return Failure("cannot redirect output");

  char dashD[] = "-d", dashR[] = "-r";
  char* args[] = {dashD, argv[0], dashR, nullptr};
  if (!vio_register_driver(kvarn_driver()) || !vio_mount("kvarn", VIO_PRIORITY_ARCHIVE))
    return Failure(vio_error());
  if (!kvarn_driver()->init(args)) return Failure(vio_error());
  vio_prepare_select();
  vio_select("kvarn");  // only the archive: a loose file of the same name must not answer
  VioFile* file = vio_open(argv[1], "rb");
  vio_end_select("kvarn");
  if (!file) {
    const std::string why = vio_error();
    if (why.find("not found") == std::string::npos) return Failure(why);  // a corrupt entry
    return Failure(std::string(argv[1]) + ": not found in " + argv[0]);
  }
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const long got = vio_read(file, buffer.data(), long(buffer.size()));
    if (got < 0) {
      vio_close(file);
      return Failure(vio_error());
    }
    if (got == 0) break;
    for (long done = 0; done < got;) {
      const ssize_t wrote = write(out, buffer.data() + done, size_t(got - done));
      if (wrote <= 0) {
        vio_close(file);
        return Failure("write to standard output failed");
      }
      done += wrote;
    }
  }
  vio_close(file);
  return 0;
}

// ---- image ---------------------------------------------------------------------------------

int Image(int argc, char** argv) {
  if (argc != 2) return Usage();
  VioPixmap* pixmap = vio_read_image(argv[0]);
  if (!pixmap) return Failure(vio_error());
  const int written =
      stbi_write_png(argv[1], pixmap->width, pixmap->height, 4, pixmap->pixels, pixmap->width * 4);
  const int width = pixmap->width, height = pixmap->height;
  vio_free_pixmap(pixmap);
  if (!written) return Failure(std::string(argv[1]) + ": cannot write the PNG");
  std::printf("%dx%d\n", width, height);
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "pack") return Pack(argc - 2, argv + 2);
  if (command == "list") return List(argc - 2, argv + 2);
  if (command == "cat") return Cat(argc - 2, argv + 2);
  if (command == "image") return Image(argc - 2, argv + 2);
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that runs out ends the tool with a message naming the file, not an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return Failure(std::string(argc > 2 ? argv[argc - 1] : "vio") + ": out of memory");
  }
}
