// Elements as document text; see clipboard.h.
#include "clipboard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

namespace studio {

namespace {

// Missing, blank, unreadable and non-finite texts all give the fallback, so callers need no error
// path.
double Seconds(const std::optional<std::string>& text, double fallback) {
  if (!text) return fallback;
  const size_t b = text->find_first_not_of(" \t\r\n");
  const size_t e = text->find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return fallback;
  double v = 0;
  const auto r = std::from_chars(text->data() + b, text->data() + e + 1, v);
  return r.ec == std::errc() && std::isfinite(v) ? v : fallback;
}

// Seconds of the element's own clock that pass in one second of the main clock. An undeclared
// clock, or one whose tempo is not above 0, counts as running at 1.
double TempoOf(const DocumentText& d, const TextElement& e) {
  if (e.clock && *e.clock != "main")
    for (const TextClock& c : d.clocks())
      if (c.name == *e.clock && c.tempo > 0) return c.tempo;
  return 1;
}

// "ball2" -> "ball", "ball" -> "ball": the name without its number, for the next unused one.
std::string Stem(const std::string& name) {
  // At least one character stays, so a name made of digits still has a stem: "42" gives "4".
  size_t end = name.size();
  while (end > 1 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  return name.substr(0, end);
}

// The clip as a document: a whole document as it is, element text inside a root.
std::string AsDocument(const std::string& clip) {
  size_t b = clip.find_first_not_of(" \t\r\n");
  // An XML declaration is stepped over only to look at what follows; a whole document is returned
  // with it. An unclosed declaration leaves b at npos, and the clip is wrapped like element text.
  if (b != std::string::npos && clip.compare(b, 5, "<?xml") == 0) {
    const size_t e = clip.find("?>", b);
    b = e == std::string::npos ? e : clip.find_first_not_of(" \t\r\n", e + 2);
  }
  // The character after "<demo" must not be a letter or digit, or an element whose name merely
  // starts that way would be taken for the root.
  if (b != std::string::npos && clip.compare(b, 5, "<demo") == 0 &&
      (b + 5 >= clip.size() || !std::isalnum(static_cast<unsigned char>(clip[b + 5]))))
    return clip;
  return "<demo>\n" + clip + "\n</demo>\n";
}

}  // namespace

std::vector<int> OutermostElements(const DocumentText& d, const std::vector<int>& elements) {
  std::vector<int> sorted;
  for (int i : elements)
    if (i >= 0 && size_t(i) < d.elements().size()) sorted.push_back(i);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<int> roots;
  int coveredUntil = -1;  // elements before this one are nested in the last root
  // An element's subtree is the number range from itself up to subtreeEnd, so one pass over the
  // sorted numbers is enough. If element 2 ends at 5, choosing 4, 2 and 7 gives 2 and 7, because 4
  // lies below 5.
  for (int i : sorted) {
    if (i < coveredUntil) continue;
    roots.push_back(i);
    coveredUntil = d.elements()[size_t(i)].subtreeEnd;
  }
  return roots;
}

std::string CopyElements(const DocumentText& d, const std::vector<int>& elements) {
  std::string out;
  for (int i : OutermostElements(d, elements)) out += ElementText(d, i) + "\n";
  return out;
}

// The clip is parsed as a document of its own and its clashing names are changed there, before its
// top-level elements go into `d` as text. `d` itself is not modified; the result is a new text.
std::optional<std::string> PasteElements(const DocumentText& d, const std::string& clip,
                                         Place place, std::vector<std::string>& names,
                                         std::string& error) {
  names.clear();
  std::string text = AsDocument(clip);
  DocumentText pasted;
  if (!pasted.read(text, error)) {
    error = "the clipboard holds no element text: " + error;
    return std::nullopt;
  }
  if (pasted.children(-1).empty()) {
    error = "the clipboard holds no context or effect";
    return std::nullopt;
  }
  // Every name either side is taken; a clash gets the next unused number of its stem.
  std::set<std::string> taken;
  for (const TextElement& e : d.elements())
    if (!e.name.empty()) taken.insert(e.name);
  std::vector<std::string> clashes;
  for (const TextElement& e : pasted.elements()) {
    if (e.name.empty()) continue;
    // Names of the clip join the set as they are met, so a name that occurs twice within the clip
    // counts as a clash too.
    if (taken.count(e.name)) clashes.push_back(e.name);
    taken.insert(e.name);
  }
  for (const std::string& old : clashes) {
    const std::string stem = Stem(old);
    std::string fresh;
    // The fresh name is entered in the set at once, so that clashes with a common stem stay apart.
    // Where the document and the clip both hold "ball" and "ball2", the clip's become "ball3" and
    // "ball4".
    for (int n = 2; fresh.empty() || taken.count(fresh); ++n) fresh = stem + std::to_string(n);
    taken.insert(fresh);
    const auto renamed = Rename(pasted, pasted.find(old), fresh, error);
    // Rename returns a new text, so the clip is parsed again before the next name is looked up in
    // it.
    if (!renamed || !pasted.read(*renamed, error)) return std::nullopt;
  }
  std::string snippet;
  for (int i : pasted.children(-1)) {
    if (!snippet.empty()) snippet += "\n";
    snippet += ElementText(pasted, i);
    // Taken after the renaming, so these are the names the elements have in the resulting
    // document.
    names.push_back(pasted.elements()[size_t(i)].name);
  }
  return Insert(d, snippet, place, error);
}

std::optional<std::string> RemoveElements(const DocumentText& d, const std::vector<int>& elements,
                                          std::string& error) {
  std::vector<int> roots = OutermostElements(d, elements);
  if (roots.empty()) {
    error = "nothing is selected";
    return std::nullopt;
  }
  // From the last: the offsets of the earlier ones stay where they are.
  std::string text = d.text();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    // Each removal yields a new text that has to be parsed again. The number in *it still fits,
    // because only elements after it have gone so far.
    DocumentText now;
    if (!now.read(text, error)) return std::nullopt;
    const auto removed = Remove(now, *it, error);
    if (!removed) return std::nullopt;
    text = *removed;
  }
  return text;
}

std::optional<std::string> MoveElements(const DocumentText& d, const std::vector<int>& elements,
                                        Place place, std::string& error) {
  const std::vector<int> roots = OutermostElements(d, elements);
  if (roots.empty()) {
    error = "nothing is selected";
    return std::nullopt;
  }
  // A target inside a moved subtree would vanish with it, and renumber below could give no
  // meaningful number for it.
  for (int r : roots) {
    const TextElement& e = d.elements()[size_t(r)];
    if ((place.parent >= r && place.parent < e.subtreeEnd) ||
        (place.after >= r && place.after < e.subtreeEnd)) {
      error = e.label() + " cannot move into itself";
      return std::nullopt;
    }
  }
  std::string snippet;
  // The text is collected from `d` before the removal, while the numbers in `roots` still apply.
  for (int r : roots) snippet += (snippet.empty() ? "" : "\n") + ElementText(d, r);
  const auto removed = RemoveElements(d, roots, error);
  if (!removed) return std::nullopt;
  DocumentText rest;
  if (!rest.read(*removed, error)) return std::nullopt;
  // Numbers after removed subtrees shift down by their sizes.
  auto renumber = [&](int i) {
    // Any negative number becomes -1. Otherwise only subtrees that end at or before i count: with
    // elements 2 to 4 removed (subtreeEnd 5), a target of 7 becomes 4 and a target of 1 stays 1.
    if (i < 0) return -1;
    int shift = 0;
    for (int r : roots)
      if (d.elements()[size_t(r)].subtreeEnd <= i) shift += d.elements()[size_t(r)].subtreeEnd - r;
    return i - shift;
  };
  return Insert(rest, snippet, {renumber(place.parent), renumber(place.after)}, error);
}

std::optional<std::string> ShiftElements(const DocumentText& d, const std::vector<int>& elements,
                                         double seconds, std::string& error) {
  // The choice is not reduced to its outermost elements here: a chosen element nested in another
  // chosen one has its own times shifted as well.
  std::vector<int> chosen = elements;
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  std::string text = d.text();
  // Setting attributes adds and removes no elements, so the numbers stay good from round to round;
  // the text is still parsed again each time because the edits move its offsets.
  for (int i : chosen) {
    if (i < 0 || size_t(i) >= d.elements().size()) continue;
    DocumentText now;
    if (!now.read(text, error)) return std::nullopt;
    const TextElement& e = now.elements()[size_t(i)];
    const double tempo = TempoOf(now, e);
    // The shift is converted to the element's clock: 1.5 s of the main clock is 3 s on a clock of
    // tempo 2. A missing start counts as 0.
    const double start = Seconds(e.start, 0) + seconds * tempo;
    // Rounding can leave a tiny negative where 0 is meant. Such a value passes this test and is
    // written as 0 by the max below. A real refusal returns nothing, so no half-shifted text gets
    // out.
    if (start < -1e-9) {
      error = e.label() + " would start before 0 s";
      return std::nullopt;
    }
    auto next = SetAttribute(now, i, "start", FormatSeconds(std::max(0.0, start)), error);
    if (!next) return std::nullopt;
    if (e.end) {
      // The new start may have changed the length of the text, so the end is set on a fresh parse.
      // `e` still refers to `now` and supplies the old end.
      DocumentText step;
      if (!step.read(*next, error)) return std::nullopt;
      next =
          SetAttribute(step, i, "end", FormatSeconds(Seconds(e.end, 0) + seconds * tempo), error);
      if (!next) return std::nullopt;
    }
    text = *next;
  }
  return text;
}

}  // namespace studio
