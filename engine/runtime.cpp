// Running a loaded document: the frame walk, clocks, commands, messages and
// the HostServices entries that effects call back through.
//
// Sections:
//   1. Activity: start, stop and message 265 as elements come and go
//   2. Clocks: lookup, the player's steps, the main clock's jumps
//   3. Property texts (setPropertyText)
//   4. HostServices entries
//   5. The frame walk (fxe_draw)
//   6. Clock calls (fxe_advance, fxe_clock_time, fxe_clock_seconds, fxe_set_clock_time)
//   7. Commands (fxe_command)
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine_internal.h"
#include "sdk/definitions/values.h"

namespace fxe {
namespace {

// ---------------------------------------------------------------------------
// 1. Activity
// ---------------------------------------------------------------------------

void StopNode(Node& node) {
  node.active = false;
  node.library->stop(node.effect);
  // A stream player falls silent where its element ends and starts over at its next render.
  if (node.receivesMessages) node.library->message(node.effect, FX_MESSAGE_STOP_STREAM, 0);
}

// The element at `first` and everything nested in it stop being active,
// nested elements first. Only elements that were active get the calls.
void DeactivateSubtree(FxeDocument& doc, uint32_t first) {
  // subtreeEnd is one past the last nested element, and the test compares before it decrements:
  // with first 2 and subtreeEnd 5 the loop visits 4, 3, 2 and ends, also when first is 0.
  for (uint32_t j = doc.nodes[first].subtreeEnd; j-- > first;) {
    if (doc.nodes[j].active) StopNode(doc.nodes[j]);
  }
}

}  // namespace

// Reaches initialised stream players whether active or not and leaves their active flags alone.
// Step and SetMain call it when the main clock goes backwards.
void StopStreams(FxeDocument& doc) {
  for (Node& node : doc.nodes) {
    if (node.receivesMessages && node.initialised)
      node.library->message(node.effect, FX_MESSAGE_STOP_STREAM, 0);
  }
}

// ---------------------------------------------------------------------------
// 2. Clocks
// ---------------------------------------------------------------------------

int FindClock(const FxeDocument& doc, const char* name) {
  // Index 0 is the main clock and -1 a null or unknown name. Of clocks with equal names the first
  // is found.
  if (!name) return -1;
  for (size_t i = 0; i < doc.clocks.size(); ++i)
    if (doc.clocks[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Moves every clock by a player's step: each by `seconds` times its tempo.
void Step(FxeDocument& doc, double seconds) {
  // Taken before the loop overwrites it. The main clock runs backwards when the step and its tempo
  // differ in sign: 0.5 seconds at tempo -2 moves it by -1.
  const double mainBefore = doc.clocks[0].time;
  for (Clock& c : doc.clocks) c.time += seconds * c.tempo;
  if (doc.clocks[0].time < mainBefore) StopStreams(doc);
}

// Sets the main clock; the named clocks move with it by the same number of
// seconds times their tempo, so that a restart restarts them too.
void SetMain(FxeDocument& doc, double seconds) {
  // Needs the old main time, so it comes before the assignment below. Setting main from 10 to 0
  // gives -10, and a named clock at 6 with tempo 0.5 goes to 1.
  const double delta = seconds - doc.clocks[0].time;
  for (size_t i = 1; i < doc.clocks.size(); ++i) doc.clocks[i].time += delta * doc.clocks[i].tempo;
  doc.clocks[0].time = seconds;
  if (delta < 0) StopStreams(doc);
}

}  // namespace

// The index must be valid, so callers turn away FindClock's -1 first. A named clock moves alone
// and stops no streams, even when it goes backwards.
void SetClockTime(FxeDocument& doc, int clock, double seconds) {
  if (clock == 0)
    SetMain(doc, seconds);
  else
    doc.clocks[static_cast<size_t>(clock)].time = seconds;
}

// ---------------------------------------------------------------------------
// 3. Property texts
// ---------------------------------------------------------------------------

bool SetPropertyText(FxeDocument& doc, FxPropertyRecord* record, const char* text,
                     std::string& error) {
  if (!record || !text) {
    error = doc.name + ": setPropertyText without a " + (record ? "text" : "record");
    return false;
  }
  RecordHeader header;
  std::memcpy(&header, record->engineHeader, sizeof header);
  // The slot number is checked against the range before it is used as an index. The slot must also
  // point back at this record, so a byte copy at another address is refused.
  if (header.tag != doc.tag || header.slot >= doc.slots.size() ||
      doc.slots[header.slot].record != record) {
    error = doc.name + ": setPropertyText: not a property record of this document";
    return false;
  }
  const PropertySlot& slot = doc.slots[header.slot];
  const PropertyDef& def = *slot.def;
  uint8_t* value = reinterpret_cast<uint8_t*>(record) + FX_VALUE_OFFSET;
  std::string reason;
  const bool ok = WriteValueText(doc, def.type, text, value, reason);
  if (!ok) {
    error = doc.name + ":" + std::to_string(doc.lines[slot.element]) + ": " +
            doc.labels[slot.element] + ": property '" + def.name + "': " + reason;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// 4. HostServices entries
// ---------------------------------------------------------------------------

namespace {

FxeSoundTap soundTap = nullptr;
void* soundTapData = nullptr;

int32_t HostRecentSound(FxHostServices*, float* samples, int32_t frames) {
  if (!soundTap || !samples || frames < 1) return 0;
  const int asked = frames > FX_RECENT_SOUND_FRAMES ? FX_RECENT_SOUND_FRAMES : frames;
  const int got = soundTap(samples, asked, soundTapData);
  // Keeps the result between 0 and the number asked for: with 512 asked, a tap that returns -1
  // gives 0 and one that returns 600 gives 512.
  return got < 0 ? 0 : got > asked ? asked : got;
}

FxeDocument* DocumentOf(FxHostServices* host) {
  return host ? static_cast<FxeDocument*>(host->engine) : nullptr;
}

float HostGetTime(FxHostServices* host, const char* clock) {
  FxeDocument* doc = DocumentOf(host);
  if (!doc) return 0;
  const int c = FindClock(*doc, clock);
  return c < 0 ? 0.0f : static_cast<float>(doc->clocks[static_cast<size_t>(c)].time);
}

// Returns the time it set, so 0 means either a failure or a clock set to 0.
float HostSetTime(FxHostServices* host, const char* clock, float seconds) {
  FxeDocument* doc = DocumentOf(host);
  if (!doc || !std::isfinite(seconds)) return 0;
  const int c = FindClock(*doc, clock);
  if (c < 0) return 0;
  SetClockTime(*doc, c, seconds);
  return seconds;
}

float HostSetTempo(FxHostServices* host, const char* clock, float tempo) {
  FxeDocument* doc = DocumentOf(host);
  if (!doc || !std::isfinite(tempo)) return 0;
  const int c = FindClock(*doc, clock);
  if (c < 0) return 0;
  doc->clocks[static_cast<size_t>(c)].tempo = tempo;
  return tempo;
}

int HostSetPropertyText(FxHostServices* host, FxPropertyRecord* record, const char* text) {
  FxeDocument* doc = DocumentOf(host);
  if (!doc) return 0;
  std::string error;
  if (!SetPropertyText(*doc, record, text, error)) {
    SetError(error);
    return 0;
  }
  return 1;
}

}  // namespace

// engine points at this very document, so a document that is copied or moved to another address
// must be bound again before its effects call the host.
void BindHostServices(FxeDocument& doc) {
  doc.host = FxHostServices{};
  doc.host.engine = &doc;
  doc.host.getTime = HostGetTime;
  doc.host.setTime = HostSetTime;
  doc.host.setTempo = HostSetTempo;
  doc.host.setPropertyText = HostSetPropertyText;
  doc.host.fault = HostFault;
  doc.host.runningElement = HostRunningElement;
  doc.host.noteInitFailure = HostNoteInitFailure;
  doc.host.report = HostReport;
  doc.host.recentSound = HostRecentSound;
}

}  // namespace fxe

FXE_EXPORT void fxe_set_sound_tap(FxeSoundTap tap, void* data) {
  fxe::soundTap = tap;
  fxe::soundTapData = data;
}

// ---------------------------------------------------------------------------
// 5. The frame walk
// ---------------------------------------------------------------------------

FXE_EXPORT void fxe_draw(FxeDocument* doc) {
  if (!doc) return;
  fxe::Node* nodes = doc->nodes.data();
  const uint32_t count = static_cast<uint32_t>(doc->nodes.size());
  const fxe::SourceCopy* copies = doc->copies.data();
  // Entries are written by index and the vector is not grown, so it must already have room for the
  // deepest nesting of contexts with a post-render.
  uint32_t* contexts = doc->contextStack.data();  // contexts waiting for their post-render
  uint32_t open = 0;
  uint32_t i = 0;
  while (i < count) {
    // Closes contexts whose last nested element has been passed, innermost first. Several can end
    // at one index: with contexts 0 and 1 both ending at 4, reaching 4 closes 1, then 0.
    while (open && nodes[contexts[open - 1]].subtreeEnd <= i) {
      const fxe::Node& context = nodes[contexts[--open]];
      fxe::running = {doc, contexts[open]};
      context.postRender(context.effect);
    }
    fxe::Node& node = nodes[i];
    // Clocks are read per element: an effect may set one while the frame draws.
    const double now = doc->clocks[node.clock].time;
    // The range includes start and excludes end: from 2 to 5, an element draws at 2.0 but not at
    // 5.0. The negated form also counts a NaN time as outside.
    if (!(node.start <= now && now < node.end) || node.faulted) {
      if (node.active) fxe::DeactivateSubtree(*doc, i);
      i = node.subtreeEnd;  // an inactive element skips everything nested in it
      continue;
    }
    if (!node.active) {
      node.active = true;
      node.library->start(node.effect);
    }
    // Copied just before the render, so an input gets what its source element wrote earlier in
    // this same frame; a source later in the document delivers its value from before this frame.
    for (uint32_t c = node.copyBegin; c < node.copyEnd; ++c)
      std::memcpy(copies[c].to, copies[c].from, copies[c].bytes);
    fxe::running = {doc, i};
    // Effects get the time since their own start: clock 7.5 with start 5 gives 2.5. Subtracting in
    // double before narrowing keeps fine steps when the clock is large.
    node.render(node.effect, static_cast<float>(now - node.start), 0);
    if (node.postRender) contexts[open++] = i;
    ++i;
  }
  // Contexts that reach to the end of the document are still open here, because the walk ends
  // before it can close them.
  while (open) {
    const fxe::Node& context = nodes[contexts[--open]];
    fxe::running = {doc, contexts[open]};
    context.postRender(context.effect);
  }
  fxe::running = {};
}

// Walks like fxe_draw but renders only the chosen elements and those whose outputs they read.
// Elements past count are unchosen, and a negative count chooses none.
FXE_EXPORT void fxe_step_elements(FxeDocument* doc, const unsigned char* chosen, int count) {
  if (!doc || !chosen) return;
  const uint32_t n = static_cast<uint32_t>(doc->nodes.size());
  // The chosen elements and, through their sources, the elements they read.
  std::vector<unsigned char> want(n, 0);
  for (uint32_t i = 0; i < n && i < static_cast<uint32_t>(std::max(count, 0)); ++i)
    want[i] = chosen[i] ? 1 : 0;
  // Repeats because a source may lie before its reader, where the pass has already been. If 5
  // reads 3 and 3 reads 1, the first pass marks 3, the second 1, and the third adds nothing and
  // ends it.
  for (bool grew = true; grew;) {
    grew = false;
    for (uint32_t i = 0; i < n; ++i) {
      if (!want[i]) continue;
      const fxe::Node& node = doc->nodes[i];
      for (uint32_t c = node.copyBegin; c < node.copyEnd; ++c) {
        for (const fxe::PropertySlot& slot : doc->slots) {
          const uint8_t* value = reinterpret_cast<const uint8_t*>(slot.record) + FX_VALUE_OFFSET;
          if (value == doc->copies[c].from && !want[slot.element]) {
            want[slot.element] = 1;
            grew = true;
          }
        }
      }
    }
  }
  fxe::Node* nodes = doc->nodes.data();
  uint32_t* contexts = doc->contextStack.data();
  uint32_t open = 0;
  uint32_t i = 0;
  while (i < n) {
    while (open && nodes[contexts[open - 1]].subtreeEnd <= i) {
      const fxe::Node& context = nodes[contexts[--open]];
      fxe::running = {doc, contexts[open]};
      context.postRender(context.effect);
    }
    fxe::Node& node = nodes[i];
    const double now = doc->clocks[node.clock].time;
    // Tested before the choice, so an active element that is out of time stops even when it was
    // not chosen, and chosen elements nested in it are skipped with it.
    if (!(node.start <= now && now < node.end) || node.faulted) {
      if (node.active) fxe::DeactivateSubtree(*doc, i);
      i = node.subtreeEnd;
      continue;
    }
    // An unchosen element keeps its active state, and an unchosen context gets neither render nor
    // post-render around its chosen nested elements.
    if (!want[i]) {
      ++i;  // its nested elements may be chosen
      continue;
    }
    if (!node.active) {
      node.active = true;
      node.library->start(node.effect);
    }
    for (uint32_t c = node.copyBegin; c < node.copyEnd; ++c)
      std::memcpy(doc->copies[c].to, doc->copies[c].from, doc->copies[c].bytes);
    fxe::running = {doc, i};
    node.render(node.effect, static_cast<float>(now - node.start), 0);
    if (node.postRender) contexts[open++] = i;
    ++i;
  }
  while (open) {
    const fxe::Node& context = nodes[contexts[--open]];
    fxe::running = {doc, contexts[open]};
    context.postRender(context.effect);
  }
  fxe::running = {};
}

// ---------------------------------------------------------------------------
// 6. Clock calls
// ---------------------------------------------------------------------------

FXE_EXPORT void fxe_advance(FxeDocument* doc, double seconds) {
  if (!doc || !std::isfinite(seconds)) return;
  fxe::Step(*doc, seconds);
}

FXE_EXPORT float fxe_clock_time(FxeDocument* doc, const char* clock) {
  if (!doc) return 0;
  const int c = fxe::FindClock(*doc, clock);
  // A float grows coarse with time: near 100000 seconds its values lie 1/128 second apart.
  // fxe_clock_seconds returns the full double.
  return c < 0 ? 0.0f : static_cast<float>(doc->clocks[static_cast<size_t>(c)].time);
}

FXE_EXPORT double fxe_clock_seconds(FxeDocument* doc, const char* clock) {
  if (!doc) return 0;
  const int c = fxe::FindClock(*doc, clock);
  return c < 0 ? 0.0 : doc->clocks[static_cast<size_t>(c)].time;
}

FXE_EXPORT int fxe_set_clock_time(FxeDocument* doc, const char* clock, double seconds) {
  if (!doc || !std::isfinite(seconds)) return 0;
  const int c = fxe::FindClock(*doc, clock);
  if (c < 0) return 0;
  fxe::SetClockTime(*doc, c, seconds);
  return 1;
}

// ---------------------------------------------------------------------------
// 7. Commands
// ---------------------------------------------------------------------------

FXE_EXPORT int fxe_command(FxeDocument* doc, int command, const char* text) {
  if (!doc) {
    fxe::SetError("fxe_command: no document");
    return 0;
  }
  switch (command) {
    case FXE_COMMAND_SET_TIME: {
      float seconds;
      if (!text || !fxe::ParseNumber(text, seconds)) {
        fxe::SetError(doc->name + ": command 3 (set time): '" + (text ? text : "") +
                      "' is not a number of seconds");
        return 0;
      }
      // Goes through SetMain, so the named clocks shift along, and a jump backwards stops the
      // streams.
      fxe::SetMain(*doc, seconds);
      return 1;
    }
    default: fxe::SetError(doc->name + ": unknown command " + std::to_string(command)); return 0;
  }
}
