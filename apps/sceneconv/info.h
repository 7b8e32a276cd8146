// info.h - what a scene file holds, as text.
#ifndef APPS_SCENECONV_INFO_H
#define APPS_SCENECONV_INFO_H

#include <cstdint>
#include <string>
#include <vector>

namespace sceneconv {

// Describes the file's objects: counts, then one line per object with its id and name
// (meshes with vertex, index and group counts; cameras; lights; helpers; targets;
// materials with their maps; textures; transforms; controllers with their track
// lengths). -> true with the text, or false with the loader's message in `text`.
bool Describe(const std::vector<uint8_t>& bytes, std::string& text);

}  // namespace sceneconv
#endif  // APPS_SCENECONV_INFO_H
