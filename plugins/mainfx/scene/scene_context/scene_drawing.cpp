// The drawing side of scene objects, in the order a frame uses them:
//   1. the frame (DrawScene)
//   2. controllers and transforms
//   3. cameras and lights
//   4. meshes and their display lists
//   5. materials, maps and textures
#include "scene_drawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "vintra/math3d.h"
#include "vintra/sphere_map.h"

namespace mainfx {

using namespace scenefile;

namespace {

constexpr unsigned kTexture0 = 0x84C0;  // GL_TEXTURE0_ARB
constexpr unsigned kTexture1 = 0x84C1;  // GL_TEXTURE1_ARB

// The rotation of a stored quaternion (normalised in place) with the position added.
fx::Matrix4 TransformMatrix(SceneTransform& transform) {
  fx::Quat q{transform.rotation[0], transform.rotation[1], transform.rotation[2],
             transform.rotation[3]};
  fx::Matrix4 m;
  fx::QuatToMatrix(m, q);
  transform.rotation[0] = q.x, transform.rotation[1] = q.y, transform.rotation[2] = q.z,
  transform.rotation[3] = q.w;
  fx::MatrixTranslate(
      m, fx::Vec3{transform.position[0], transform.position[1], transform.position[2]});
  return m;
}

}  // namespace

// ---- 1. The frame -------------------------------------------------------------------------------

void DrawScene(Scene& scene, float time, FxpActiveTextureProc activeTexture) {
  const float t = time * 1.2f;
  for (const SceneController* c : scene.controllers) ApplySceneController(scene, *c, t);
  if (scene.activeCamera != 0) {
    glLoadIdentity();
    if (scene.activeCamera > 0 && size_t(scene.activeCamera) <= scene.cameras.size())
      ApplySceneCamera(scene, *scene.cameras[size_t(scene.activeCamera) - 1]);
  }
  if (!scene.lights.empty()) {
    scene.lightingOn = 1;
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    for (const SceneLight* l : scene.lights) ApplySceneLight(scene, *l);
  }
  for (SceneMesh* m : scene.meshes) {
    glPushMatrix();
    ApplySceneMesh(scene, *m, activeTexture);
    glPopMatrix();
  }
  // See-through surfaces after every opaque one, so that what is behind them is drawn already;
  // they test depth but do not write it, so that they do not hide each other.
  const bool blending =
      std::any_of(scene.materials.begin(), scene.materials.end(),
                  [](const SceneMaterial* m) { return m && m->alphaMode == kAlphaBlend; });
  if (blending) {
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    for (SceneMesh* m : scene.meshes) {
      glPushMatrix();
      ApplySceneMesh(scene, *m, activeTexture, true);
      glPopMatrix();
    }
    glPopAttrib();
  }
  glDisable(GL_LIGHTING);
}

// ---- 2. Controllers and transforms --------------------------------------------------------------

void ApplySceneController(Scene& scene, const SceneController& controller, float time) {
  SceneTransform* target = scene.transform(controller.transformId);
  if (!target || controller.kind != kSampledPositionRotation) return;
  controller.evaluate(time, target->position, target->rotation);  // nothing without tracks
}

void ApplySceneTransform(SceneTransform& transform) {
  const fx::Matrix4 m = TransformMatrix(transform);
  glMultMatrixf(m.m);
}

// ---- 3. Cameras and lights ----------------------------------------------------------------------

void ApplySceneCamera(Scene& scene, const SceneCamera& camera) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(double(camera.fieldOfView * 0.75f), 1.3333333333333333, camera.nearClip,
                 camera.farClip);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SceneTransform* eye = scene.transform(camera.id);
  if (!eye) return;  // the loader refuses such files; a hand-built scene just gets no view
  if (camera.targetId == -1) {
    // The placement is a rotation and a translation: its exact inverse is the view.
    const fx::Matrix4 m = TransformMatrix(*eye);
    fx::Matrix4 inverse;
    fx::MatrixInvertRigid(inverse, m);
    glLoadIdentity();
    glMultMatrixf(inverse.m);
    return;
  }
  const SceneTransform* target = scene.transform(camera.targetId);
  if (!target) return;
  gluLookAt(eye->position[0], eye->position[1], eye->position[2], target->position[0],
            target->position[1], target->position[2], 0, 0, 1);
}

void ApplySceneLight(const Scene& scene, const SceneLight& light) {
  float position[4] = {0, 0, 0, 1};
  if (const SceneTransform* at = scene.transform(light.id))
    std::copy(at->position, at->position + 3, position);
  const GLenum gl = GLenum(light.glLight);
  glEnable(gl);
  glLightfv(gl, GL_POSITION, position);
  glLightfv(gl, GL_DIFFUSE, light.diffuse);
  glLightfv(gl, GL_SPECULAR, light.specular);
  glLightfv(gl, GL_AMBIENT, light.ambient);
  // A spot light keeps its cone; every other light shines all around.
  if (light.spot) {
    glLightf(gl, GL_SPOT_CUTOFF, light.spotCutoff);
    glLightf(gl, GL_SPOT_EXPONENT, light.spotExponent);
    glLightfv(gl, GL_SPOT_DIRECTION, light.spotDirection);
  } else {
    glLightf(gl, GL_SPOT_CUTOFF, 180);
  }
  glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
  glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
  glLightf(gl, GL_QUADRATIC_ATTENUATION, light.attenuate ? light.quadraticAttenuation : 0.0f);
  // The light's marker.
  glPointSize(5.0f);
  glDisable(GL_LIGHTING);
  glBegin(GL_POINTS);
  glColor3f(1, 1, 1);
  glVertex3fv(position);
  glEnd();
  glEnable(GL_LIGHTING);
}

// ---- 4. Meshes ----------------------------------------------------------------------------------

void ApplySceneMesh(Scene& scene, SceneMesh& mesh, FxpActiveTextureProc activeTexture,
                    bool blended) {
  if (SceneTransform* t = scene.transform(mesh.id)) ApplySceneTransform(*t);
  int32_t& displayList = blended ? mesh.blendedDisplayList : mesh.displayList;
  if (displayList != -1) {
    glCallList(GLuint(displayList));
    return;
  }
  const GLuint list = glGenLists(1);
  if (list == 0) return;  // no list to be had: try again next frame
  displayList = int32_t(list);
  glNewList(list, GL_COMPILE);
  for (size_t i = 0; i < mesh.groups.size(); ++i) {
    const MeshGroup& g = mesh.groups[i];
    SceneMaterial* material = scene.material(g.materialId < 0 ? 0 : g.materialId);
    const bool blendedGroup = material && material->alphaMode == kAlphaBlend;
    if (blendedGroup != blended) continue;
    if (material) ApplySceneMaterial(scene, *material, activeTexture);
    const bool pushed = material && material->noDepthTest;
    if (pushed) {
      glPushAttrib(GL_DEPTH_BUFFER_BIT);
      glDepthFunc(GL_ALWAYS);
    }
    if (g.primitive == kTriangleList) {
      DrawSceneMeshGroup(mesh, i);
      if (material) UnapplySceneMaterial(*material, activeTexture);
    }
    if (pushed) glPopAttrib();
  }
  glEndList();
}

void DrawSceneMeshGroup(const SceneMesh& mesh, size_t group) {
  const MeshGroup& g = mesh.groups[group];
  const bool texcoords = mesh.vertexFormat & kVertexTexCoord,
             normals = mesh.vertexFormat & kVertexNormal,
             positions = mesh.vertexFormat & kVertexPosition;
  glBegin(GL_TRIANGLES);
  for (uint32_t v = g.first; v < g.end; ++v) {
    const float* f = mesh.vertex(v);
    if (texcoords) glTexCoord2f(f[6], f[7]);
    if (normals) glNormal3f(f[3], f[4], f[5]);
    if (positions) glVertex3f(f[0], f[1], f[2]);
  }
  glEnd();
}

// ---- 5. Materials, maps and textures ------------------------------------------------------------

namespace {

// The GL name of a texture; the default texture stands in for a missing one and for one
// without an image (which has no GL name).
GLuint TextureName(const SceneTexture* texture) {
  return texture && texture->glName != -1 ? GLuint(texture->glName) : 0;
}

void ApplySceneMap(const Scene& scene, const SceneMap& map, FxpActiveTextureProc activeTexture) {
  const SceneTexture* texture = scene.texture(map.textureId);
  if (map.kind != kMapReflection) {
    if (!texture) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureName(texture));
    return;
  }
  if (activeTexture) fx::AddSphereMapOnSecondUnit(activeTexture, TextureName(texture));
}

}  // namespace

void ApplySceneMaterial(const Scene& scene, SceneMaterial& material,
                        FxpActiveTextureProc activeTexture) {
  glShadeModel(GLenum(material.shadeModel));
  material.secondUnitInUse = false;
  const int32_t base = material.findMap(kMapBase), reflection = material.findMap(kMapReflection);
  if (base != -1) {
    ApplySceneMap(scene, *material.maps[size_t(base)], activeTexture);
    if (reflection != -1) {
      ApplySceneMap(scene, *material.maps[size_t(reflection)], activeTexture);
      material.secondUnitInUse = true;
    }
  } else if (reflection != -1) {
    ApplySceneMap(scene, *material.maps[size_t(reflection)], activeTexture);
    material.noDepthTest = true;
    if (activeTexture) {
      activeTexture(kTexture1);
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      activeTexture(kTexture0);
    }
    material.secondUnitInUse = true;
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  const GLenum face = GLenum(material.face);
  if (scene.lightingOn) {
    glMaterialfv(face, GL_AMBIENT, material.ambient);
    glMaterialfv(face, GL_DIFFUSE, material.diffuse);
    glMaterialfv(face, GL_SPECULAR, material.litSpecular);
    glMaterialfv(face, GL_EMISSION, material.emission);
  } else {
    glColor4fv(material.diffuse);
  }
  if (material.alphaMode == kAlphaBlend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // colours not multiplied by alpha
  } else if (material.opacity < 1.0f && material.alphaMode != kAlphaMask) {
    // (A cut-out surface is opaque where it is drawn, whatever its opacity.)
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  if (material.alphaMode == kAlphaMask) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, material.alphaCutoff);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  glPolygonMode(face, GLenum(material.polygonMode));
  if (material.polygonMode == GL_LINE) glLineWidth(material.wireWidth);
}

void UnapplySceneMaterial(const SceneMaterial& material, FxpActiveTextureProc activeTexture) {
  if (material.alphaMode == kAlphaMask) glDisable(GL_ALPHA_TEST);
  if (!material.secondUnitInUse || !activeTexture) return;
  activeTexture(kTexture1);
  glDisable(GL_TEXTURE_2D);
  activeTexture(kTexture0);
}

}  // namespace mainfx
