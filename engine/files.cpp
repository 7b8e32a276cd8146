// Values a document writes into its records: engine-owned texts, images that
// become textures, resources read whole, and the one function that turns a
// value text into a record's value. Files go through the file library, so they
// may come from the archive.
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "engine_internal.h"
#include "libs/violib/printable.h"
#include "libs/violib/violib.h"

namespace fxe {

const char* KeepText(FxeDocument& document, std::string_view text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  document.texts.push_back(std::move(copy));
  return document.texts.back().get();
}

bool TextureFor(FxeDocument& document, const std::string& file, uint32_t& texture,
                std::string& error) {
  texture = 0;
  if (file.empty() || file == "none") return true;
  if (auto it = document.textures.find(file); it != document.textures.end()) {
    texture = it->second;
    return true;
  }
  if (!glGetString(GL_VERSION)) {
    error = "image '" + vio::Printable(file) + "' needs a current OpenGL context";
    return false;
  }
  VioPixmap* pixmap = vio_read_image(file.c_str());
  if (!pixmap) {
    error = "cannot read image '" + vio::Printable(file) + "': " + vio_error();
    return false;
  }
  // The file's top row first; OpenGL's textures start with the bottom row, so
  // that texture coordinate (0, 0) is the picture's lower left corner, as it is
  // in the textures that render-to-texture contexts make.
  const size_t row = static_cast<size_t>(pixmap->width) * 4;
  std::vector<uint8_t> flipped(row * static_cast<size_t>(pixmap->height));
  for (int32_t y = 0; y < pixmap->height; ++y)
    std::memcpy(&flipped[row * static_cast<size_t>(y)],
                pixmap->pixels + row * static_cast<size_t>(pixmap->height - 1 - y), row);

  while (glGetError() != GL_NO_ERROR) {
  }
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#ifndef __EMSCRIPTEN__  // WebGL 1 has no such settings (always 0), and refuses them
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
#endif
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixmap->width, pixmap->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, flipped.data());
  const GLenum status = glGetError();
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  const int32_t width = pixmap->width, height = pixmap->height;
  vio_free_pixmap(pixmap);
  if (status != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    error = "image '" + vio::Printable(file) + "' (" + std::to_string(width) + "x" +
            std::to_string(height) + ") does not fit in a texture (OpenGL error " +
            std::to_string(status) + ")";
    return false;
  }
  document.textures.emplace(file, name);
  texture = name;
  return true;
}

bool LoadResource(FxeDocument& document, const std::string& file, FxResource& value,
                  std::string& error) {
  value = FxResource{};
  if (file.empty()) return true;
  const LoadedFile* loaded = nullptr;
  for (const LoadedFile& f : document.files) {
    if (f.name == file) loaded = &f;
  }
  if (!loaded) {
    void* bytes = nullptr;
    size_t size = 0;
    if (!vio_load_at_most(file.c_str(), FXE_RESOURCE_MAX_BYTES, &bytes, &size)) {
      error = "cannot read '" + vio::Printable(file) + "': " + vio_error();
      return false;
    }
    document.files.push_back({file, bytes, size});
    loaded = &document.files.back();
  }
  value.name = KeepText(document, file);
  value.size = static_cast<int32_t>(loaded->size);
  value.bytes = static_cast<const uint8_t*>(loaded->bytes);
  return true;
}

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

bool WriteValueText(FxeDocument& document, const PropertyType& type, std::string_view text,
                    uint8_t* value, std::string& reason) {
  switch (type.kind) {
    case ValueKind::kString: {
      const char* current;
      std::memcpy(&current, value, sizeof current);
      if (current && std::string_view(current) == text) return true;  // already this text
      const char* copy = KeepText(document, text);
      std::memcpy(value, &copy, sizeof copy);
      return true;
    }
    case ValueKind::kImage: {
      uint32_t texture = 0;
      if (!TextureFor(document, std::string(Trimmed(text)), texture, reason)) return false;
      std::memcpy(value, &texture, sizeof texture);
      return true;
    }
    case ValueKind::kResource: {
      FxResource resource{};
      if (!LoadResource(document, std::string(Trimmed(text)), resource, reason)) return false;
      std::memcpy(value, &resource, sizeof resource);
      return true;
    }
    default: {
      uint8_t parsed[kMaxPlainValue];
      if (!ParseValue(type, text, parsed, reason)) return false;
      std::memcpy(value, parsed, ValueSize(type.kind));
      return true;
    }
  }
}

void ReleaseFiles(FxeDocument& document) {
  if (!document.textures.empty()) {
    std::vector<GLuint> names;
    for (const auto& [file, name] : document.textures) names.push_back(name);
    glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    document.textures.clear();
  }
  for (LoadedFile& f : document.files) vio_free(f.bytes);
  document.files.clear();
}

}  // namespace fxe
