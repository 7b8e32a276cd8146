// clipboard.h - elements as document text, for Copy, Cut and Paste and for edits of several
// elements at once (the multiple selection).
//
// What Copy puts on the clipboard is the elements' own text, each with what is nested in it,
// one after another at depth 0: exactly what a document holds, so it pastes into a text editor
// and back, and between studios. Paste takes such a text, or a whole document (`<demo>...`),
// whose top-level contexts and effects it inserts.
#ifndef APPS_STUDIO_CLIPBOARD_H
#define APPS_STUDIO_CLIPBOARD_H

#include <optional>
#include <string>
#include <vector>

#include "document_text.h"

namespace studio {

// The chosen elements, in document order; one nested in another chosen one comes with it and is
// not repeated. Numbers out of range are skipped. "" for none.
std::string CopyElements(const DocumentText& d, const std::vector<int>& elements);

// The chosen elements as above, without the nested ones: the roots of what they cover, in
// document order.
std::vector<int> OutermostElements(const DocumentText& d, const std::vector<int>& elements);

// `clip` inserted at `place`. A named element of the clip whose name the document uses already
// gets an unused one ("ball" -> "ball2", "ball2" -> "ball3"), and sources inside the clip that
// named it follow; sources to elements outside the clip stay. `names` gets the names of the
// pasted top-level elements after that ("" for an unnamed one). Nothing with a reason when the
// clip holds no context or effect or is no well-formed element text.
std::optional<std::string> PasteElements(const DocumentText& d, const std::string& clip,
                                         Place place, std::vector<std::string>& names,
                                         std::string& error);

// The chosen elements removed, with what is nested in them.
std::optional<std::string> RemoveElements(const DocumentText& d, const std::vector<int>& elements,
                                          std::string& error);

// The chosen elements moved, in their order, to `place` (numbered as before the move).
std::optional<std::string> MoveElements(const DocumentText& d, const std::vector<int>& elements,
                                        Place place, std::string& error);

// Every chosen element's start (and end, when it has one) later by `seconds` of the main clock
// (an element on another clock by that clock's declared tempo). Refused when a start would come
// before 0.
std::optional<std::string> ShiftElements(const DocumentText& d, const std::vector<int>& elements,
                                         double seconds, std::string& error);

}  // namespace studio

#endif  // APPS_STUDIO_CLIPBOARD_H
