// Keys on any input: the project's edits of curve elements that animate inputs; see project.h
// and key_track.h.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "project.h"

namespace studio {

namespace {

// Animates inputs by editing the document text: a keyed input is a link to the output of a curve
// element, and its keys live in that curve's "data" value. Keying and unkeying first take pending
// curve changes into the text, then find the curve behind the input and convert main-clock seconds
// to the curve's own time. Changing keys on an existing curve goes through setCurveKeys. The first
// key and the last one change the structure too, so they build a chain of texts in a scratch
// document. Either way a single commit at the end records one undoable edit.
double Number(const std::optional<std::string>& text, double otherwise) {
  if (!text) return otherwise;
  double v = otherwise;
  const auto r = std::from_chars(text->data(), text->data() + text->size(), v);
  // Only the start of the text has to be a number, so "2s" gives 2. Missing, unreadable,
  // out-of-range and infinite values all give `otherwise`.
  return r.ec == std::errc() && std::isfinite(v) ? v : otherwise;
}

// The factor from main-clock seconds to the element's own clock: with a tempo of 2, second 3 is 6
// there. An unknown clock or a tempo that is not above 0 counts as 1, so callers may divide by the
// result.
double ClockTempo(const DocumentText& d, const TextElement& e) {
  if (e.clock && *e.clock != "main")
    for (const TextClock& c : d.clocks())
      if (c.name == *e.clock && c.tempo > 0) return c.tempo;
  return 1;
}

// Does any element read an output of the element named `name`?
bool IsRead(const DocumentText& d, const std::string& name) {
  // The dot belongs to the prefix so that looking for "ball" does not match a link to
  // "ball2.output".
  const std::string prefix = name + ".";
  for (const TextElement& e : d.elements())
    for (const TextSet& s : e.sets)
      if (s.source && s.source->compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

}  // namespace

// An input counts as keyed only if it is linked to the "output" of an existing element whose type
// is the curve kind for the input's own type. A link to anything else gives -1, the same as no
// link.
int Project::keyCurveOf(int element, const std::string& property) const {
  const TypeInfo* type = typeOf(element);
  const PropertyInfo* p = type ? type->input(property) : nullptr;
  if (!p) return -1;
  const auto kind = CurveKindForInput(p->type);
  const TextSet* s = text_.elements()[size_t(element)].set(property);
  if (!kind || !s || !s->source) return -1;
  // Splits at the last dot, so an element name that itself contains dots stays whole.
  const size_t dot = s->source->rfind('.');
  if (dot == std::string::npos || s->source->substr(dot + 1) != "output") return -1;
  const int curve = text_.find(s->source->substr(0, dot));
  if (curve < 0 || text_.elements()[size_t(curve)].type != kind->type) return -1;
  return curve;
}

// Main seconds go to the curve's clock first, then the start is taken off and the rest divided by
// the timescale. With tempo 2, start 4 and timescale 2, second 10 gives (10 * 2 - 4) / 2 = 8.
// `curve` must be a valid element number; it is not checked here.
double Project::curveTimeAt(int curve, double seconds) const {
  const TextElement& c = text_.elements()[size_t(curve)];
  const TextSet* ts = c.set("timescale");
  double timescale = ts && ts->value ? Number(ts->value, 1) : 1;
  // A zero timescale would divide by zero, so it counts as 1. secondsOfCurveTime uses the same
  // rule, which keeps the two conversions inverse to each other.
  if (timescale == 0) timescale = 1;
  return (seconds * ClockTempo(text_, c) - Number(c.start, 0)) / timescale;
}

// The inverse of curveTimeAt: with tempo 2, start 4 and timescale 2, curve time 8 gives (8 * 2 +
// 4) / 2 = 10 seconds.
double Project::secondsOfCurveTime(int curve, double curveTime) const {
  const TextElement& c = text_.elements()[size_t(curve)];
  const TextSet* ts = c.set("timescale");
  double timescale = ts && ts->value ? Number(ts->value, 1) : 1;
  if (timescale == 0) timescale = 1;
  return (curveTime * timescale + Number(c.start, 0)) / ClockTempo(text_, c);
}

bool Project::keyInput(int element, const std::string& property, const std::string& value,
                       double seconds, std::string& result, std::string& error) {
  // Has to come before anything is looked up: taking in a changed curve replaces the text, and key
  // lists read earlier would lack that change.
  syncCurve();
  const TypeInfo* type = typeOf(element);
  if (!type) {
    error = "no element number " + std::to_string(element);
    return false;
  }
  const PropertyInfo* p = type->input(property);
  const std::string where = label(element) + ": ";
  if (!p) {
    error = where + "no input '" + property + "'";
    return false;
  }
  const auto kind = CurveKindForInput(p->type);
  if (!kind) {
    error = where + "'" + property + "' is of type '" + p->type +
            "'; keys animate float, vector and rgba inputs" +
            (p->type == "int" ? " (a curve gives floats, which an int input cannot read)" : "");
    return false;
  }
  const auto numbers = ReadValueNumbers(value, kind->values, error);
  if (!numbers) {
    error = where + "'" + property + "': " + error;
    return false;
  }
  if (!std::isfinite(seconds) || seconds < 0) {
    error = "keys need a time of 0 s or later";
    return false;
  }
  const TextElement& e = text_.elements()[size_t(element)];
  const std::string keyName = (e.name.empty() ? e.type : e.name) + "." + property;
  const int curve = keyCurveOf(element, property);
  if (curve >= 0) {
    const std::string curveName = text_.elements()[size_t(curve)].name;
    std::vector<CurveKey> keys = ReadCurveKeys(valueText(curve, "data"), kind->values);
    const double t = curveTimeAt(curve, seconds);
    // Asked before PutKey, because afterwards there is a key at this time in either case.
    const bool existed = KeyAt(keys, t) >= 0;
    PutKey(keys, t, *numbers);
    if (!setCurveKeys(curve, keys, "Key " + keyName + " at " + FormatSeconds(seconds) + " s",
                      error))
      return false;
    result = std::string(existed ? "changed the key" : "added a key") + " of " + keyName + " at " +
             FormatSeconds(seconds) + " s in " + kind->type + " '" + curveName + "' (" +
             std::to_string(keys.size()) + (keys.size() == 1 ? " key)" : " keys)");
    return true;
  }
  // keyCurveOf found no curve, so a link here leads to something other than a matching curve.
  // Keying would overwrite that link, so the user has to reset it first.
  if (const TextSet* s = e.set(property); s && s->source) {
    error = where + "'" + property + "' reads " + *s->source + "; reset it before keying it";
    return false;
  }
  // The first key: a curve right before the element, on the element's clock.
  const std::string name = text_.unusedName((e.name.empty() ? e.type : e.name) + "_" + property);
  const std::vector<int> siblings = text_.children(e.parent);
  const auto at = std::find(siblings.begin(), siblings.end(), element);
  // The curve goes after the sibling that precedes the element. With siblings 3, 5 and 8, keying
  // element 5 gives a place after 3; for the first sibling, -1 puts the curve at the front.
  Place place{e.parent, at == siblings.begin() ? -1 : *(at - 1)};
  std::optional<std::string> text =
      Insert(text_, NewElementText(false, kind->type, name), place, error);
  DocumentText d;
  // Each edit below needs a document that already holds the previous one, so its text is read back
  // into `d`. A step that was refused leaves no text and stops here with its message.
  const auto reread = [&]() { return text && d.read(*text, error); };
  if (!reread()) return false;
  const int made = d.find(name);
  const int reader = element + 1;  // everything from the element on moved one down
  if (e.clock) {
    text = SetAttribute(d, made, "clock", e.clock, error);
    if (!reread()) return false;
  }
  CurveKey key;
  // Same as curveTimeAt with start 0 and timescale 1: second 3 on a clock of tempo 2 makes a key
  // at 6. The clock must already be set on the curve, since the tempo is looked up through it.
  key.time = seconds * ClockTempo(d, d.elements()[size_t(made)]);
  key.values = *numbers;
  text = SetValue(d, made, "data", WriteCurveKeys({key}), error);
  if (!reread()) return false;
  text = SetLink(d, reader, property, name + ".output", error);
  if (!text) return false;
  if (!commit("Key " + keyName + " at " + FormatSeconds(seconds) + " s", text, e.name, error))
    return false;
  result = std::string("made ") + kind->type + " '" + name + "', keyed " + keyName + " at " +
           FormatSeconds(seconds) + " s";
  return true;
}

bool Project::unkeyInput(int element, const std::string& property, double seconds,
                         std::string& result, std::string& error) {
  syncCurve();
  if (!typeOf(element)) {
    error = "no element number " + std::to_string(element);
    return false;
  }
  const TextElement& e = text_.elements()[size_t(element)];
  const std::string keyName = (e.name.empty() ? e.type : e.name) + "." + property;
  const int curve = keyCurveOf(element, property);
  if (curve < 0) {
    error = label(element) + ": '" + property + "' has no keys";
    return false;
  }
  // keyCurveOf returns only elements of a curve kind's type, which is why `kind` is used without a
  // check.
  const auto kind = CurveKindOfType(text_.elements()[size_t(curve)].type);
  std::vector<CurveKey> keys = ReadCurveKeys(valueText(curve, "data"), kind->values);
  const int at = KeyAt(keys, curveTimeAt(curve, seconds));
  if (at < 0) {
    error = keyName + " has no key at " + FormatSeconds(seconds) + " s";
    return false;
  }
  const std::string label = "Remove the key of " + keyName + " at " + FormatSeconds(seconds) + " s";
  if (keys.size() > 1) {
    keys.erase(keys.begin() + at);
    if (!setCurveKeys(curve, keys, label, error)) return false;
    result = "removed the key of " + keyName + " at " + FormatSeconds(seconds) + " s (" +
             std::to_string(keys.size()) + (keys.size() == 1 ? " key left)" : " keys left)");
    return true;
  }
  // The last key: the input keeps its value; the curve goes unless something else reads it.
  const std::string curveName = text_.elements()[size_t(curve)].name;
  std::optional<std::string> text =
      SetValue(text_, element, property, ValueText(keys[size_t(at)].values), error);
  DocumentText d;
  if (!text || !d.read(*text, error)) return false;
  // Asked of the text in which the input already holds a plain value. In text_ the input's own
  // link would still count as a reader, and the curve would never be removed.
  const bool keep = IsRead(d, curveName);
  if (!keep) text = Remove(d, curve, error);
  if (!commit(label, text, e.name, error)) return false;
  result = "removed the last key of " + keyName + " at " + FormatSeconds(seconds) + " s" +
           (keep ? "" : ", and the curve '" + curveName + "'");
  return true;
}

bool Project::setCurveKeys(int curve, const std::vector<CurveKey>& keys, const std::string& label,
                           std::string& error) {
  return setCurveKeys({CurveEdit{curve, keys}}, label, error);
}

// Checks all edits before touching the text, then applies them one after the other to a copy. A
// refusal halfway returns before the commit, so either all curves change or none of these edits
// takes effect. If a curve is listed twice, its later keys win.
bool Project::setCurveKeys(const std::vector<CurveEdit>& edits, const std::string& label,
                           std::string& error) {
  if (edits.empty()) {
    error = label + ": no keys to change";
    return false;
  }
  for (const CurveEdit& e : edits) {
    if (e.curve < 0 || size_t(e.curve) >= text_.elements().size() ||
        !CurveKindOfType(text_.elements()[size_t(e.curve)].type)) {
      error = "element " + std::to_string(e.curve) + " is no curve";
      return false;
    }
    // An empty list is refused; unkeyInput is the way to drop the last key, as it also gives the
    // input a plain value and can remove the curve.
    if (e.keys.empty()) {
      error = label + ": a curve keeps at least one key";
      return false;
    }
  }
  // Pending curve changes become an edit of their own first, so undoing this one brings them back
  // instead of losing them.
  syncCurve();
  // Each curve's key text in turn; setting a value keeps the elements' numbers.
  DocumentText d = text_;
  std::optional<std::string> text;
  for (const CurveEdit& e : edits) {
    text = SetValue(d, e.curve, "data", WriteCurveKeys(e.keys), error);
    if (!text || !d.read(*text, error)) return false;
  }
  return commit(label, text, text_.elements()[size_t(edits.front().curve)].name, error);
}

}  // namespace studio
