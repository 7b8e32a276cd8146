// document_location.h - where the studio's document comes from: a file, or an entry of the
// archive data.dat (read-only: Save then asks for a file to write).
#ifndef APPS_STUDIO_DOCUMENT_LOCATION_H
#define APPS_STUDIO_DOCUMENT_LOCATION_H

#include <string>

namespace studio {

struct DocumentLocation {
  std::string path;   // absolute path of a document file; "" for an archive entry
  std::string entry;  // the archive entry's name ("demo.qap") when read from data.dat

  bool empty() const { return path.empty() && entry.empty(); }
  bool readOnly() const { return path.empty(); }
  // The name the engine gives the document in messages: the path, or the entry's name.
  std::string engineName() const { return path.empty() ? entry : path; }
  // For the title and messages: "doc.qap" or "demo.qap (in data.dat, read-only)".
  std::string displayName() const;
};

// Finds the document `given` on the command line. A file (taken from `startDirectory` when the
// name is relative) is the document; otherwise a relative name is looked up in the mounted
// archive. Returns false with "cannot find NAME: neither a file nor an entry of data.dat".
bool LocateDocument(const std::string& given, const std::string& startDirectory,
                    DocumentLocation& location, std::string& error);

// Reads the document's text through the file library (files larger than the engine takes are
// refused by size). Returns false with the reason.
bool ReadDocumentText(const DocumentLocation& location, std::string& text, std::string& error);

}  // namespace studio

#endif  // APPS_STUDIO_DOCUMENT_LOCATION_H
