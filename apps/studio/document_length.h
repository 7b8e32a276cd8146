// document_length.h - the demo's length, written on the document's root: <demo length="30">.
//
// The player ends the demo there; without it a document plays 180 seconds (FXE_DEFAULT_LENGTH).
// The studio draws it as the end marker of the time line and exports up to it.
#ifndef APPS_STUDIO_DOCUMENT_LENGTH_H
#define APPS_STUDIO_DOCUMENT_LENGTH_H

#include <optional>
#include <string>

#include "document_text.h"

namespace studio {

// Seconds a document plays that gives no length.
inline constexpr double kDefaultDocumentLength = 180.0;

// The root's length as written; nothing when it gives none or one that is not a number above 0
// (which the engine refuses to load).
std::optional<double> DocumentLength(const DocumentText& d);

// The length the demo plays: the root's, or kDefaultDocumentLength.
double PlayedLength(const DocumentText& d);

// The text with the root's length set to `seconds` (written as FormatSeconds writes times), or
// removed for nothing. Refused, with nothing changed, for a length that is not above 0.
std::optional<std::string> SetDocumentLength(const DocumentText& d,
                                             const std::optional<double>& seconds,
                                             std::string& error);

}  // namespace studio

#endif  // APPS_STUDIO_DOCUMENT_LENGTH_H
