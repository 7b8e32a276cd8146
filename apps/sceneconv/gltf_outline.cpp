/*
 * Vets glTF JSON and GLB containers before anything else relies on them, and gathers the scenes,
 * nodes and camera count on the way. CheckGlb bounds the parts of a GLB and yields a view of its
 * JSON, the kind of text ReadGltfOutline takes. That function runs OutlineReader, one forward pass
 * of recursive descent that fills a GltfOutline, and for glTF 2 then CheckNodes, which walks the
 * node graph with its own stack. Failure travels up as false, with the reason in `why`.
 */
#include "gltf_outline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sceneconv {

namespace {

// A JSON reader that keeps only the outline: every value is parsed (so the text is checked
// whole), and the few that matter are kept. Each container's depth is passed down and bounded,
// so the recursion is bounded too. Callbacks get the depth a container among their values has.
class OutlineReader {
 public:
  OutlineReader(std::string_view text, GltfOutline& out) : s_(text), out_(out) {}

  bool read(std::string& why) {
    space();
    // The top object is level 1, so a container directly inside it is level 2.
    if (!object(1, [this](std::string_view key, int depth) { return topMember(key, depth); })) {
      why = why_;
      return false;
    }
    space();
    if (at_ != s_.size()) {
      why = "JSON: text after the top object at byte " + std::to_string(at_);
      return false;
    }
    return true;
  }

 private:
  template <typename F>
  bool object(int depth, F member) {
    // `member` is called with at_ on the first character of the value and must consume exactly
    // that value, since a comma or closing brace is looked for next. The key it gets is a view of
    // a local string, valid only during the call.
    if (!enter('{', depth)) return false;
    space();
    if (peek() == '}') return ++at_, true;
    for (;;) {
      space();
      std::string key;
      if (!string(&key)) return false;
      space();
      if (peek() != ':') return fail("':' expected");
      ++at_;
      space();
      if (!member(std::string_view(key), depth + 1)) return false;
      space();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == '}') return ++at_, true;
      return fail("',' or '}' expected");
    }
  }
  template <typename F>
  bool array(int depth, F item) {
    if (!enter('[', depth)) return false;
    space();
    if (peek() == ']') return ++at_, true;
    for (;;) {
      space();
      if (!item(depth + 1)) return false;
      space();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == ']') return ++at_, true;
      return fail("',' or ']' expected");
    }
  }
  bool enter(char open, int depth) {
    if (peek() != open) return fail(open == '{' ? "an object expected" : "an array expected");
    // Level 64 still passes and level 65 fails. The test comes before at_ moves, so the message
    // gives the position of the bracket that went too deep.
    if (depth > kMaxJsonDepth)
      return fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", false);
    ++at_;
    return true;
  }

  // Any value, not kept.
  bool skip(int depth) {
    // At the end of the text peek() gives '\0', which falls to number() and fails there as a
    // missing value.
    switch (peek()) {
      case '{': return object(depth, [this](std::string_view, int d) { return skip(d); });
      case '[': return array(depth, [this](int d) { return skip(d); });
      case '"': return string(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: {
        double ignored;
        return number(ignored);
      }
    }
  }
  bool integer(int64_t& value) {
    double d;
    if (!number(d)) return false;
    // The range is tested first because converting a double too large for int64_t is undefined;
    // 1e999 becomes infinity and stops here. 3 and 3.0 pass, -1 and 2.5 do not. Later code relies
    // on a stored index never being negative unless it is the -1 default.
    if (!(d >= 0 && d < 4294967296.0) || d != double(int64_t(d)))
      return fail("an index (a whole number >= 0) expected");
    value = int64_t(d);
    return true;
  }
  bool indices(int depth, std::vector<int64_t>& list) {
    return array(depth, [&](int) {
      int64_t v = 0;
      if (!integer(v)) return false;
      list.push_back(v);
      return true;
    });
  }

  bool topMember(std::string_view key, int depth) {
    if (key == "asset")
      return object(depth, [this](std::string_view k, int d) {
        if (k != "version" || peek() != '"') return skip(d);
        std::string v;
        if (!string(&v)) return false;
        // "2.0" sets it; "1.0" and a bare "2" do not.
        out_.version2 = v.rfind("2.", 0) == 0;
        return true;
      });
    // glTF 1 keeps these as objects by name: not read (only glTF 2 is outlined).
    if ((key == "scene" && peek() == '"') ||
        ((key == "scenes" || key == "nodes" || key == "cameras") && peek() != '['))
      return skip(depth);
    if (key == "scene") return integer(out_.scene);
    if (key == "scenes")
      return array(depth, [this](int d) {
        // Added before its members are read, so a scene without "nodes" still takes its place and
        // positions match the indices used in the JSON.
        out_.scenes.emplace_back();
        return object(d, [this](std::string_view k, int dd) {
          return k == "nodes" ? indices(dd, out_.scenes.back()) : skip(dd);
        });
      });
    if (key == "nodes")
      return array(depth, [this](int d) {
        out_.nodes.emplace_back();
        return object(d, [this](std::string_view k, int dd) { return nodeMember(k, dd); });
      });
    if (key == "cameras")
      return array(depth, [this](int d) {
        ++out_.cameraCount;
        return skip(d);
      });
    return skip(depth);
  }
  bool nodeMember(std::string_view key, int depth) {
    // The reference stays valid while the members are read, because out_.nodes grows only in
    // topMember, between one node and the next.
    GltfNode& node = out_.nodes.back();
    if (key == "name") return peek() == '"' ? string(&node.name) : skip(depth);
    if (key == "camera") return integer(node.camera);
    if (key == "children") return indices(depth, node.children);
    if (key == "extensions")
      return object(depth, [this, &node](std::string_view k, int d) {
        if (k != "KHR_lights_punctual") return skip(d);
        return object(d, [this, &node](std::string_view l, int dd) {
          return l == "light" ? integer(node.light) : skip(dd);
        });
      });
    return skip(depth);
  }

  bool string(std::string* kept) {
    if (peek() != '"') return fail("a string expected");
    ++at_;
    for (;;) {
      if (at_ >= s_.size()) return fail("unterminated string");
      const char c = s_[at_++];
      if (c == '"') return true;
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
      // would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        if (kept) kept->push_back(c);
        continue;
      }
      if (at_ >= s_.size()) return fail("unterminated string");
      const char e = s_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          if (kept) kept->push_back(e);
          break;
        case 'b':
          if (kept) kept->push_back('\b');
          break;
        case 'f':
          if (kept) kept->push_back('\f');
          break;
        case 'n':
          if (kept) kept->push_back('\n');
          break;
        case 'r':
          if (kept) kept->push_back('\r');
          break;
        case 't':
          if (kept) kept->push_back('\t');
          break;
        case 'u': {
          if (s_.size() - at_ < 4) return fail("short \\u escape");
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = s_[at_++];
            code = code * 16 + unsigned(h >= '0' && h <= '9'   ? h - '0'
                                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                               : 99);
            if (code >= 0x10000) return fail("bad \\u escape");
          }
          if (kept) kept->push_back(code < 0x80 ? char(code) : '?');  // names only: kept readable
          break;
        }
        default: return fail("bad escape in a string");
      }
    }
  }
  bool number(double& value) {
    const size_t start = at_;
    if (peek() == '-') ++at_;
    while (at_ < s_.size() && (std::strchr("0123456789.eE+-", s_[at_]) != nullptr)) ++at_;
    // At most 64 characters are copied, so the text and its terminator fit in the 72-byte buffer.
    // The copy is needed because strtod wants a terminated string, which a string_view does not
    // promise.
    if (at_ == start || at_ - start > 64) return fail("a value expected");
    char buffer[72];
    std::memcpy(buffer, s_.data() + start, at_ - start);
    buffer[at_ - start] = 0;
    char* end = nullptr;
    value = std::strtod(buffer, &end);
    // strtod must use up the whole run: for "1.2.3" it stops after "1.2", which is refused. at_
    // goes back to the start so that the message points at the value.
    if (end != buffer + (at_ - start)) return at_ = start, fail("a value expected");
    return true;
  }
  bool literal(const char* word) {
    const size_t n = std::strlen(word);
    // substr shortens at the end of the text, so a cut-off "tru" simply compares unequal.
    if (s_.substr(at_, n) != word) return fail("a value expected");
    at_ += n;
    return true;
  }
  void space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
      ++at_;
  }
  // '\0' at the end matches none of the characters callers look for, so they need no bounds check
  // of their own.
  char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
  bool fail(const std::string& what, bool syntax = true) {
    // The first message wins, so the innermost cause survives while callers unwind. `syntax` only
    // chooses the prefix: "JSON: ':' expected" or "JSON nested deeper than".
    if (why_.empty())
      why_ = std::string(syntax ? "JSON: " : "JSON ") + what + " at byte " + std::to_string(at_);
    return false;
  }

  std::string_view s_;
  GltfOutline& out_;
  size_t at_ = 0;
  std::string why_;
};

// The chosen scene's roots, each reference in range, no loops, depth and tree size bounded.
bool CheckNodes(GltfOutline& o, std::string& why) {
  const int64_t count = int64_t(o.nodes.size());
  for (size_t i = 0; i < o.nodes.size(); ++i) {
    // Every node is checked, even one no scene reaches, so the walk below can index its arrays by
    // child without a test.
    for (int64_t c : o.nodes[i].children)
      if (c >= count) {
        why = "node " + std::to_string(i) + " names child " + std::to_string(c) + " of " +
              std::to_string(count) + " nodes";
        return false;
      }
    // Signed on both sides, so the -1 of a node without a camera passes.
    if (o.nodes[i].camera >= int64_t(o.cameraCount)) {
      why = "node " + std::to_string(i) + " names camera " + std::to_string(o.nodes[i].camera) +
            " of " + std::to_string(o.cameraCount);
      return false;
    }
  }
  // Without a "scene" member the first scene is used. When there are no scenes, roots stays empty
  // and the walk has nothing to do.
  const int64_t chosen = o.scene >= 0 ? o.scene : 0;
  if (chosen < int64_t(o.scenes.size())) o.roots = o.scenes[size_t(chosen)];
  for (int64_t r : o.roots)
    if (r >= count) {
      why = "scene " + std::to_string(chosen) + " names node " + std::to_string(r) + " of " +
            std::to_string(count);
      return false;
    }
  // Depth-first without recursion: height and tree size of every node reached, loops found by
  // meeting a node that is still open.
  enum : uint8_t { kNew, kOpen, kDone };
  std::vector<uint8_t> state(o.nodes.size(), kNew);
  std::vector<int64_t> height(o.nodes.size(), 0);
  std::vector<uint64_t> size(o.nodes.size(), 0);
  struct Frame {
    int64_t node;
    size_t next;
  };
  std::vector<Frame> stack;
  for (int64_t root : o.roots) {
    // An earlier root may already have reached this one. The stack is empty between roots, so no
    // node is left open here.
    if (state[size_t(root)] == kDone) continue;
    stack.push_back({root, 0});
    state[size_t(root)] = kOpen;
    while (!stack.empty()) {
      Frame& f = stack.back();
      const GltfNode& n = o.nodes[size_t(f.node)];
      if (f.next < n.children.size()) {
        // f.next moves on before the push, because push_back may reallocate the stack and leave f
        // dangling; the next pass fetches it again.
        const int64_t c = n.children[f.next++];
        if (state[size_t(c)] == kOpen) {
          why = "node " + std::to_string(c) + " is its own ancestor (the nodes form a loop)";
          return false;
        }
        if (state[size_t(c)] == kNew) {
          state[size_t(c)] = kOpen;
          stack.push_back({c, 0});
        }
        // A finished child is not walked again, so shared children cost no repeated descent; its
        // stored height and size are used when the parent closes.
        continue;
      }
      int64_t h = 1;
      uint64_t s = 1;
      for (int64_t c : n.children) {
        h = std::max(h, height[size_t(c)] + 1);
        // A leaf has height 1 and size 1, so a parent naming the same leaf twice gets height 2 and
        // size 3. Sums stop at kMaxNodeTreeSize + 1, enough to show the excess: sharing can double
        // the size at each level, which would soon overflow 64 bits.
        s = std::min(kMaxNodeTreeSize + 1, s + size[size_t(c)]);
      }
      height[size_t(f.node)] = h;
      size[size_t(f.node)] = s;
      state[size_t(f.node)] = kDone;
      stack.pop_back();
    }
  }
  uint64_t total = 0;
  for (int64_t r : o.roots) {
    if (height[size_t(r)] > kMaxNodeDepth) {
      why = "model too complex: nodes nested " + std::to_string(height[size_t(r)]) +
            " deep, more than " + std::to_string(kMaxNodeDepth);
      return false;
    }
    // A root listed twice counts twice, under the same ceiling.
    total = std::min(kMaxNodeTreeSize + 1, total + size[size_t(r)]);
  }
  if (total > kMaxNodeTreeSize) {
    why = "model too complex: its node tree has more than " + std::to_string(kMaxNodeTreeSize) +
          " nodes (shared children counted each time they appear)";
    return false;
  }
  return true;
}

uint32_t Word(const uint8_t* p) {
  // Little-endian whatever the host, and free of alignment demands: bytes 0C 00 00 00 give 12. The
  // caller must have four bytes at p.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ReadGltfOutline(std::string_view json, GltfOutline& outline, std::string& why) {
  outline = GltfOutline{};
  // A byte order mark is allowed before the text.
  if (json.substr(0, 3) == "\xEF\xBB\xBF") json.remove_prefix(3);
  // Byte positions in messages count from here, after any byte order mark.
  OutlineReader reader(json, outline);
  if (!reader.read(why)) return false;
  if (!outline.version2) return true;  // glTF 1: only the JSON itself is checked
  return CheckNodes(outline, why);
}

bool CheckGlb(const uint8_t* bytes, size_t size, std::string_view& json, std::string& why) {
  constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
  if (size < 12) {
    why = "GLB: " + std::to_string(size) + " bytes, shorter than its 12-byte header";
    return false;
  }
  // A header that gives more bytes than the file has is taken at the file's size (some writers
  // counted wrong); what must fit are the parts inside.
  const uint32_t version = Word(bytes + 4);
  // A header giving 500 in a 400-byte file is read as 400; one giving 300 leaves the last 100
  // bytes unread.
  const size_t length = std::min<size_t>(Word(bytes + 8), size);
  if (version == 1) {
    // Header: magic, version, length, content length, content format (0: JSON).
    if (length < 20) {
      why = "GLB: the header gives a length of " + std::to_string(length) +
            " bytes, shorter than its 20-byte header";
      return false;
    }
    const uint32_t content = Word(bytes + 12);
    // length is at least 20 here, so the subtraction cannot wrap. With a length of 100, a content
    // of 80 passes and 81 does not.
    if (content > length - 20) {
      why = "GLB: the JSON part claims " + std::to_string(content) + " bytes, " +
            std::to_string(length - 20) + " are left in the file";
      return false;
    }
    json = std::string_view(reinterpret_cast<const char*>(bytes) + 20, content);
    return true;
  }
  if (version != 2) {
    why = "GLB: version " + std::to_string(version) + " (1 and 2 are known)";
    return false;
  }
  size_t at = 12;
  for (int chunk = 0; at < length; ++chunk) {
    if (length - at < 8) {
      why = "GLB: chunk " + std::to_string(chunk) + " at byte " + std::to_string(at) +
            ": its 8-byte header runs past the end";
      return false;
    }
    const uint32_t chunkLength = Word(bytes + at), type = Word(bytes + at + 4);
    // Compared with what is left rather than by adding to `at`, which could wrap where size_t has
    // 32 bits. With length 100 and `at` 12, a chunk may claim up to 80 bytes.
    if (chunkLength > length - at - 8) {
      why = "GLB: chunk " + std::to_string(chunk) + " at byte " + std::to_string(at) + " claims " +
            std::to_string(chunkLength) + " bytes, " + std::to_string(length - at - 8) +
            " are left in the file";
      return false;
    }
    // Only the first chunk is looked into; later ones of any type just have to fit.
    if (chunk == 0) {
      if (type != kJsonChunk) {
        why = "GLB: the first chunk is not JSON";
        return false;
      }
      // The format pads chunks to 4 bytes; the model library refuses a file that does not.
      if (chunkLength % 4 != 0) {
        why = "GLB: the JSON chunk is " + std::to_string(chunkLength) +
              " bytes long, not a multiple of 4 as the format requires (pad it with spaces)";
        return false;
      }
      json = std::string_view(reinterpret_cast<const char*>(bytes) + at + 8, chunkLength);
    }
    // The checks above keep `at` from passing length, so length - at stays valid and a chunk
    // ending exactly at length ends the loop.
    at += 8 + size_t(chunkLength);
  }
  // Chunk 0 either sets json or returns, so a view still null here means the length left no room
  // for a chunk after the 12-byte header.
  if (json.data() == nullptr) {
    why = "GLB: no JSON chunk";
    return false;
  }
  return true;
}

}  // namespace sceneconv
