/*
 * Turns one mesh of a scene file into an unindexed triangle list and republishes a scaled copy of
 * it each frame. Both init and a new file binding go through load, which fills a master list and
 * makes the output point at a second list of the same size. Render then rewrites that second list
 * from the master, so edits made to it in place last one frame at most.
 */
#include "geomload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "mainfx/properties.h"
#include "plugins/mainfx/common/scene_loading.h"

namespace mainfx {

namespace P = mainfx::props::geomload;

bool GeomLoad::load() {
  scenefile::Scene scene;
  if (LoadSceneResource(inputValue(P::kFile), scene, true, host) != SceneLoad::kLoaded)
    return false;

  // Everything is built in locals and swapped in at the end, so an early return leaves the members
  // and the output as they were.
  GeomListBuffer master, published;
  int64_t n = 0;
  int32_t meshVertices = 0;
  int32_t flags = 0;
  // Meshes are ordered by id, so the front one has the lowest. Without a mesh, n stays 0 and an
  // empty list is still published.
  const scenefile::SceneMesh* mesh = scene.meshes.empty() ? nullptr : scene.meshes.front();
  if (mesh) {
    // The index count gives the size of the list: meshes are stored as plain triangle
    // lists, one index per vertex.
    n = mesh->indexCount;
    meshVertices = mesh->vertexCount;
    if (mesh->vertexFormat & scenefile::kVertexTexCoord) flags |= FX_GEOM_TEXCOORDS;
    if (mesh->vertexFormat & scenefile::kVertexNormal) flags |= FX_GEOM_NORMALS;
  }
  const bool normals = flags & FX_GEOM_NORMALS, texcoords = flags & FX_GEOM_TEXCOORDS;
  if (!master.resize(n, normals, texcoords, false) ||
      !published.resize(n, normals, texcoords, false)) {
    std::fprintf(stderr, "geomload: no memory for %lld vertices\n", static_cast<long long>(n));
    return false;
  }
  FxGeomList& m = *master.list();
  m.flags = flags;
  m.count = int32_t(n / 3);
  if (mesh) {
    for (const scenefile::MeshGroup& g : mesh->groups) {
      if (g.primitive != scenefile::kTriangleList) continue;
      // The loader keeps group ends within the stored vertices; entries beyond the
      // index count have no place in the list.
      const int64_t end = std::min<int64_t>(g.end, n);
      // With n = 6, a group spanning 3 to 9 copies vertices 3, 4 and 5 only.
      for (int64_t v = g.first; v < end; ++v) {
        // A stored vertex is eight floats: position at 0, normal at 3, texture coordinates at 6.
        const float* stored = mesh->vertex(size_t(v));
        if (mesh->vertexFormat & scenefile::kVertexPosition)
          std::memcpy(m.positions + 3 * v, stored, 12);
        if (normals) std::memcpy(m.normals + 3 * v, stored + 3, 12);
        if (texcoords) std::memcpy(m.texcoords + 2 * v, stored + 6, 8);
      }
    }
  }
  // Centring is baked into the master, so a changed setting shows only after the next load. For x
  // from 2 to 4 the box is 0 to 4, its centre 2, and the mesh ends at 0 to 2.
  if (in(P::kCenter)) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // the box always holds the origin
    for (int64_t v = 0; v < n; ++v)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], m.positions[3 * v + k]);
        hi[k] = std::max(hi[k], m.positions[3 * v + k]);
      }
    const double c[3] = {(double(lo[0]) + hi[0]) / 2, (double(lo[1]) + hi[1]) / 2,
                         (double(lo[2]) + hi[2]) / 2};
    for (int64_t v = 0; v < n; ++v)
      for (int k = 0; k < 3; ++k) m.positions[3 * v + k] = float(m.positions[3 * v + k] - c[k]);
  }

  // Take over the new arrays; the published record keeps its address.
  std::swap(master_, master);
  std::swap(published_, published);
  vertices_ = n;
  meshVertexCount_ = meshVertices;
  loaded_ = true;
  out(P::kGeomlist, published_.list());
  return true;
}

int32_t GeomLoad::init(FxHostServices* hostServices) {
  EffectBase::init(hostServices);
  // The result is ignored: after a failed load, render returns 0 until a later binding succeeds.
  load();
  return 1;
}

void GeomLoad::changed(int32_t kind, uint32_t index) {
  if (kind == fx::kBindInput && index == P::kFile.index) load();
}

int32_t GeomLoad::render(float, int32_t) {
  if (!loaded_) return 0;
  const FxGeomList& m = *master_.list();
  FxGeomList& p = *published_.list();
  p.flags = m.flags;
  p.count = m.count;
  if (meshVertexCount_ != 0) {
    // Scale is read per frame and applied to the master's positions, so it never accumulates.
    const float scale = in(P::kScale);
    for (int64_t i = 0; i < 3 * vertices_; ++i)
      p.positions[i] = float(double(m.positions[i]) * scale);
  }
  if (m.texcoords) std::memcpy(p.texcoords, m.texcoords, size_t(vertices_) * 8);
  if (m.normals) std::memcpy(p.normals, m.normals, size_t(vertices_) * 12);
  return 1;
}

}  // namespace mainfx
