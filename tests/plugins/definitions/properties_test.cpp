// Property definitions: the input and output numbers effects find their
// records by, the types and default texts, and the description texts that
// come down unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "plugin_documents.h"

namespace {

const char* const kLibraries[] = {"mainfx", "morefx", "extrafx"};

const char* const kMask = "enum(none,a,b,ba,g,ga,gb,gba,r,ra,rb,rba,rg,rga,rgb,rgba)";
const char* const kBool = "enum(false,true)";

struct Row {
  const char* library;
  const char* type;
  const char* section;  // "init" and "runtime" are numbered together as inputs
  int index;            // input number, or output number for "output"
  const char* name;
  const char* propertyType;
  const char* defaultText;  // null: no default attribute
};

// A sample from every group of effects, weighted toward long property lists,
// late indices and default texts that are easy to mistype.
const Row kRows[] = {
    {"mainfx", "openglrender", "runtime", 0, "scalewidth", "float", "2.666666666666666666"},
    {"mainfx", "openglrender", "runtime", 5, "camera", "enum(2d,3d)", "2d"},
    {"mainfx", "openglrender", "runtime", 7, "clear", "enum(none,all,color,zbuffer)", "all"},
    {"mainfx", "opengltexture", "init", 1, "height", "int", "256"},
    {"mainfx", "opengltexture", "runtime", 2, "scalewidth", "float", "2"},
    {"mainfx", "opengltexture", "runtime", 9, "flipx", kBool, "false"},
    {"mainfx", "opengltexture", "output", 0, "texture", "image", nullptr},
    {"mainfx", "resourcetest", "init", 0, "r", "resource", nullptr},
    {"mainfx", "resourcetest", "output", 0, "value", "string", nullptr},
    {"mainfx", "pixmaploader", "output", 2, "data", "rgba-array", nullptr},
    {"mainfx", "pixmaploader", "output", 3, "pixmap", "viopixmap", nullptr},
    {"mainfx", "mp3player", "init", 0, "music", "string", "music.mp3"},
    {"mainfx", "mp3player", "runtime", 2, "volsmooth", "float", "8.0"},
    {"mainfx", "mp3player", "output", 0, "vuvalue", "float", nullptr},
    {"mainfx", "wavplayer", "runtime", 1, "volume", "float", "1.0"},
    {"mainfx", "expression", "runtime", 0, "expression", "string", "0"},
    {"mainfx", "expression", "runtime", 4, "d", "float", nullptr},
    {"mainfx", "expression", "output", 0, "value", "float", nullptr},
    {"mainfx", "vectorexpression", "runtime", 4, "v", "vector", "0 0 0"},
    {"mainfx", "rgbaexpression", "runtime", 3, "alpha", "string", "1"},
    {"mainfx", "rgbaexpression", "output", 0, "value", "rgba", nullptr},
    {"mainfx", "quaternionexpression", "output", 0, "value", "quaternion", nullptr},
    {"mainfx", "spline", "init", 0, "type", "enum(linear,hermite,bspline)", "hermite"},
    {"mainfx", "spline", "init", 2, "data", "string", "KEY 0 0 0 0 0  KEY 1 0 0 0 0  KEY 2 0 0 0 0 "},
    {"mainfx", "spline", "runtime", 6, "timescale", "float", "1"},
    {"mainfx", "spline", "output", 0, "output", "float", nullptr},
    {"mainfx", "vectorspline", "init", 2, "data", "string",
     "KEY 0 0 0 0 0 0 0 KEY 1 0 0 0 0 0 0 KEY 2 0 0 0  0 0 0"},
    {"mainfx", "vectorspline", "output", 0, "output", "vector", nullptr},
    {"mainfx", "rgbaspline", "init", 2, "data", "string",
     "KEY 0 0 0 0 0 0 0 0 KEY 1 0 0 0 0 0 0 0 KEY 2 0 0 0 0 0 0 0"},
    {"mainfx", "rgbaspline", "init", 1, "loop", "enum(none,restart,pingpong)", "none"},
    {"mainfx", "vectorsplinehistory", "init", 2, "data", "string", nullptr},
    {"mainfx", "vectorsplinehistory", "runtime", 7, "values", "int", "10"},
    {"mainfx", "vectorsplinehistory", "runtime", 8, "step", "float", "2"},
    {"mainfx", "vectorsplinehistory", "output", 1, "history", "vector-array", nullptr},
    {"mainfx", "quaternionspline", "init", 1, "data", "string", nullptr},
    {"mainfx", "quaternionspline", "runtime", 2, "loopstart", "float", "0"},
    {"mainfx", "quaternionspline", "output", 0, "output", "quaternion", nullptr},
    {"mainfx", "splineshape", "init", 1, "values", "int", "8"},
    {"mainfx", "splineshape", "runtime", 5, "realtime", kBool, "true"},
    {"mainfx", "splineshape", "output", 0, "output", "float-array", nullptr},
    {"mainfx", "rgbasplineshape", "output", 0, "output", "rgba-array", nullptr},
    {"mainfx", "vectorsplineshape", "output", 0, "output", "vector-array", nullptr},
    {"mainfx", "interactive", "init", 0, "script", "string", ""},
    {"mainfx", "interactive", "runtime", 4, "visible", kBool, "false"},
    {"mainfx", "oval", "runtime", 5, "softness", "float", ".1"},
    {"mainfx", "oval", "runtime", 7, "colormask", kMask, "rgba"},
    {"mainfx", "oval", "runtime", 9, "depthtest", kBool, "false"},
    {"mainfx", "rectangle", "runtime", 6, "rotation", "float", "0"},
    {"mainfx", "rectangle", "runtime", 8, "blendmode", "enum(none,add,mult,alphamix,alphamask)", "none"},
    {"mainfx", "line", "runtime", 0, "from", "vector", "-1 -1 0"},
    {"mainfx", "line", "runtime", 2, "width", "float", ".1"},
    {"mainfx", "lineshape", "runtime", 0, "vertices", "vector-array", nullptr},
    {"mainfx", "lineshape", "runtime", 6, "colors", "rgba-array", nullptr},
    {"mainfx", "image", "runtime", 0, "image", "image", "bild1.jpg"},
    {"mainfx", "image", "runtime", 9, "uvrepeat", "vector", "1 1 0"},
    {"mainfx", "repeatimage", "runtime", 9, "sizes", "float-array", nullptr},
    {"mainfx", "repeatimage", "runtime", 12, "image", "image", nullptr},
    {"mainfx", "repeatimage", "runtime", 13, "whmul", "float", "1.0"},
    {"mainfx", "sprites", "runtime", 8, "depthtest", kBool, "true"},
    {"mainfx", "sprites", "runtime", 10, "weights", "float-array", nullptr},
    {"mainfx", "flash", "runtime", 0, "color", "rgba", "1 1 1 1"},
    {"mainfx", "text", "init", 1, "font", "string", "arial"},
    {"mainfx", "text", "runtime", 3, "rotation", "angleaxis", "0 0 0 1"},
    {"mainfx", "drawgrid", "runtime", 0, "width", "float", "2.0"},
    {"mainfx", "drawgrid", "runtime", 2, "image", "image", "none"},
    {"mainfx", "drawgrid", "runtime", 3, "grid", "float-grid", nullptr},
    {"mainfx", "drawgrid", "runtime", 6, "cullmode", "enum(none,front,back,all)", "none"},
    {"mainfx", "gridclassic", "init", 0, "segment", "int", "16"},
    {"mainfx", "gridclassic", "runtime", 8, "time", "float", "1"},
    {"mainfx", "gridtwirl", "runtime", 6, "timefactor", "float", "1.0"},
    {"mainfx", "gridtwirl", "output", 0, "grid", "float-grid", nullptr},
    {"mainfx", "gridcustom", "runtime", 3, "ydist", "string", "1"},
    {"mainfx", "gridraycast", "runtime", 2, "normal", "vector", "0 1 0"},
    {"mainfx", "gridraycast", "runtime", 6, "lightfactor", "float", "4"},
    {"mainfx", "gridblend", "runtime", 1, "grid_b", "float-grid", nullptr},
    {"mainfx", "gridblend", "output", 0, "output", "float-grid", nullptr},
    {"mainfx", "geomload", "init", 0, "file", "resource", nullptr},
    {"mainfx", "geomload", "init", 1, "center", kBool, "true"},
    {"mainfx", "geomload", "runtime", 2, "scale", "float", "1.0"},
    {"mainfx", "sphere", "init", 1, "stacks", "int", "8"},
    {"mainfx", "sphere", "output", 0, "geomlist", "geom", nullptr},
    {"mainfx", "polardistort", "runtime", 5, "lengthmul", "float", "1.0"},
    {"mainfx", "polardistort", "output", 0, "output", "geom", nullptr},
    {"mainfx", "geompulse", "runtime", 4, "facelist", "geom", nullptr},
    {"mainfx", "geomdraw", "runtime", 3, "blendmode", "enum(none,add,mult,alphamix,alphamask,invalphamask)",
     "none"},
    {"mainfx", "geomdraw", "runtime", 5, "fillmode", "enum(solid,wire)", "solid"},
    {"mainfx", "geomdraw", "runtime", 11, "lightsource", "enum(none,omni)", "none"},
    {"mainfx", "geomdraw", "runtime", 12, "lightshadeing", "enum(flat,smooth)", "smooth"},
    {"mainfx", "geomdraw", "runtime", 13, "lightposition", "vector", "0 0 10"},
    {"mainfx", "geomdraw", "runtime", 16, "alpharef", "float", "0.5"},
    {"mainfx", "particles", "init", 0, "maxnum", "int", "100"},
    {"mainfx", "particles", "runtime", 7, "frequency", "float", "50"},
    {"mainfx", "particles", "output", 0, "particles", "vector-array", nullptr},
    {"mainfx", "particles", "output", 1, "weights", "float-array", nullptr},
    {"mainfx", "flower", "init", 4, "multiplier", "viopixmap", nullptr},
    {"mainfx", "flower", "init", 10, "color", "rgba", "1 1 1 1"},
    {"mainfx", "lightball", "runtime", 1, "radius", "float", "32"},
    {"mainfx", "lightball", "output", 0, "tunnel", "geom", nullptr},
    {"mainfx", "tritunnel", "init", 1, "columns", "int", "8"},
    {"mainfx", "tritunnel", "runtime", 2, "zpos", "float", "0"},
    {"mainfx", "trvextrude", "runtime", 3, "pos", "vector-array", nullptr},
    {"mainfx", "trvextrude", "runtime", 6, "zstep", "float", "1"},
    {"mainfx", "trifacerender", "runtime", 2, "mappingmode", "enum(none,spherical,cubical,uv)", "none"},
    {"mainfx", "trifacerender", "runtime", 11, "trilist", "trivertexarray", nullptr},
    {"mainfx", "q3dscene", "runtime", 3, "cameratype", "enum(static,dynamic)", "static"},
    {"mainfx", "q3dscene", "runtime", 4, "cameraswitch", "string", "1 0"},
    {"mainfx", "q3dfindobject", "init", 0, "name", "string", "particle"},
    {"mainfx", "q3dfindobject", "output", 0, "position", "vector", nullptr},
    {"mainfx", "box", "init", 2, "length-seg", "int", "4"},
    {"mainfx", "box", "runtime", 3, "width", "float", "1.0"},
    {"mainfx", "box", "output", 0, "geomlist", "geom", nullptr},
    {"mainfx", "script", "init", 0, "onload", "string", "return true;"},
    {"mainfx", "area", "init", 0, "position", "vector", "0 0 0"},
    {"mainfx", "area", "init", 6, "onmouseup", "string", "return true;"},
    {"mainfx", "interval", "init", 0, "enabled", kBool, "true"},
    {"mainfx", "timer", "init", 1, "ontimer", "string", "return true;"},
    {"morefx", "metaface", "runtime", 3, "blendmode", "enum(none,add,mult,alphamix,alphamask,invalphamask)",
     "none"},
    {"morefx", "metaface", "runtime", 6, "depthtest", kBool, "true"},
    {"morefx", "metaface", "runtime", 12, "metamap", "viopixmap", nullptr},
    {"morefx", "metaface", "runtime", 13, "multitexture", kBool, "false"},
    {"morefx", "mandelzoom", "init", 0, "level", "int", "1024"},
    {"morefx", "mandelzoom", "runtime", 3, "scale", "float", "0.25"},
    {"extrafx", "extrudeklegg", "runtime", 0, "axiom", "string", ""},
    {"extrafx", "extrudeklegg", "runtime", 6, "v0", "float", "0"},
    {"extrafx", "extrudeklegg", "runtime", 13, "v7", "float", "0"},
    {"extrafx", "extrudeklegg", "runtime", 14, "rec", "int", "4"},
    {"extrafx", "extrudeklegg", "runtime", 17, "rot", "vector", "0 0 0"},
    {"extrafx", "pantaline", "runtime", 0, "image", "image", "bild1.jpg"},
    {"extrafx", "pantaline", "runtime", 7, "minrand", "float", ".5"},
    {"extrafx", "skumdistort", "runtime", 3, "pos3", "vector", nullptr},
    {"extrafx", "skumdistort", "output", 0, "geomlist", "geom", nullptr},
};

TEST(definitions_Properties, NumberedAsTheEffectsFindThem) {
  for (const Row& r : kRows) {
    std::string at = std::string(r.type) + " " + r.section + " " + std::to_string(r.index);
    const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(r.library);
    ASSERT_EQ(doc.error, "") << r.library;
    const fxe::TypeDef* d = doc.catalogue.find(r.type);
    ASSERT_NE(d, nullptr) << r.type;
    const auto& list = std::string(r.section) == "output" ? d->outputs : d->inputs;
    ASSERT_LT(static_cast<size_t>(r.index), list.size()) << at;
    const fxe::PropertyDef& p = list[r.index];
    EXPECT_EQ(p.section, r.section) << at;
    EXPECT_EQ(p.number, static_cast<uint32_t>(r.index)) << at;
    EXPECT_EQ(p.name, r.name) << at;
    EXPECT_EQ(p.type.text, r.propertyType) << at;
    if (r.defaultText) {
      ASSERT_TRUE(p.defaultText.has_value()) << at << " has no default";
      EXPECT_EQ(*p.defaultText, r.defaultText) << at;
    } else {
      EXPECT_FALSE(p.defaultText.has_value()) << at << " has default \"" << *p.defaultText << "\"";
    }
  }
}

TEST(definitions_Properties, InitInputsComeBeforeRuntimeInputs) {
  // The numbering depends on it: a runtime input numbered before an init one
  // would move every init input the effect reads.
  for (const char* library : kLibraries) {
    for (const auto& d : fxtest::DocumentOfPlugin(library).catalogue.types) {
      bool runtimeSeen = false;
      for (const fxe::PropertyDef& p : d->inputs) {
        if (p.section == "runtime") runtimeSeen = true;
        else EXPECT_FALSE(runtimeSeen) << d->name << " input " << p.name;
      }
    }
  }
}

TEST(definitions_Properties, EveryTypeKnownAndEveryDefaultFitsItsType) {
  size_t checked = 0;
  for (const char* library : kLibraries) {
    const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(library);
    ASSERT_EQ(doc.error, "") << library;
    for (const auto& d : doc.catalogue.types) {
      std::vector<const fxe::PropertyDef*> all;
      for (const auto& p : d->inputs) all.push_back(&p);
      for (const auto& p : d->outputs) all.push_back(&p);
      for (const fxe::PropertyDef* p : all) {
        std::string at = d->name + "." + p->name;
        fxe::PropertyType type;
        std::string why;
        EXPECT_TRUE(fxe::ParsePropertyType(p->type.text, type, why)) << at << ": " << p->type.text << ": " << why;
        if (!p->defaultText) continue;
        uint8_t value[fxe::kMaxPlainValue];
        EXPECT_TRUE(fxe::ParseDefault(type, *p->defaultText, value, why)) << at << ": " << why;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 300u);  // the documents carry defaults, so the loop did look at them
}

TEST(definitions_Properties, NamesAreLowerCaseAndUniqueWithinADeclaration) {
  for (const char* library : kLibraries) {
    for (const auto& d : fxtest::DocumentOfPlugin(library).catalogue.types) {
      std::set<std::string> names;
      for (const auto* list : {&d->inputs, &d->outputs}) {
        for (const fxe::PropertyDef& p : *list) {
          EXPECT_TRUE(names.insert(p.name).second) << d->name << " declares " << p.name << " twice";
          for (char c : p.name)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
                << d->name << "." << p.name;
        }
      }
    }
  }
}

TEST(definitions_Properties, DescriptionTextsHandedDown) {
  struct Case {
    const char* library;
    const char* type;
    const char* name;
    const char* description;  // null: the property has none
  } cases[] = {
      {"mainfx", "mp3player", "music", "mp3 stream to play"},
      {"mainfx", "mp3player", "volume", "volume 0 - silent, 1 - max"},
      {"mainfx", "mp3player", "volsmooth", "volsmooth, defining the smoothing window"},
      {"mainfx", "mp3player", "volsmoothmul", "resulting multiply for smoothing"},
      {"mainfx", "mp3player", "vuvalue", "output"},
      {"mainfx", "wavplayer", "wav", "wave file to play"},
      {"mainfx", "wavplayer", "volume", "volume of stream"},
      {"mainfx", "vectorspline", "type", "defines the interpolation type"},
      {"mainfx", "vectorspline", "loopend", "defines the loopend, if looping is specified loopend defaults to maxtime"},
      {"mainfx", "vectorspline", "scale", "defines the scale value, applied after calculation, could safly be sourced"},
      {"mainfx", "vectorspline", "output", "the resulting vector"},
      {"mainfx", "vectorsplinehistory", "values", "Number of vectors to generate"},
      {"mainfx", "vectorsplinehistory", "step", "Time step between each calculated vector"},
      {"mainfx", "particles", "direction", "Direction of emited particles."},
      {"mainfx", "particles", "strength", "Strength of the first particle emitted (0-1)."},
      {"mainfx", "particles", "lifetime", "Lifetime in seconds of each particle"},
      {"mainfx", "particles", "variation", "How much the specified values may vary."},
      {"mainfx", "geomload", "file", "Q3D file"},
      {"mainfx", "geomload", "center", "center object"},
      {"mainfx", "geomload", "geomlist", "output geometry"},
      {"mainfx", "polardistort", "facelist", "list of faces to distort"},
      {"mainfx", "polardistort", "output", "distorted array of geoms"},
      {"mainfx", "geompulse", "threshold", "Threshold, only affect if below"},
      {"mainfx", "geomdraw", "cullmode", "hidden surface removal"},
      {"mainfx", "geomdraw", "rotation", "euler angle rotation"},
      {"mainfx", "geomdraw", "alpharef", "Mask reference value"},
      {"mainfx", "sprites", "depthwrite", "ZBuffer write"},
      {"mainfx", "drawgrid", "depthtest", "ZBuffer check"},
      {"mainfx", "flower", "color", "modulation color"},
      {"mainfx", "gridraycast", "lightfactor", "not specular, but somekind of"},
      {"morefx", "metaface", "texture1", "filename of first texture"},
      {"morefx", "metaface", "colormask", "colormasking"},
      {"morefx", "metaface", "envrotation", "env angle rotation"},
      {"morefx", "metaface", "diffuse", "diffuse color"},
      {"morefx", "metaface", "threshold", nullptr},
      {"morefx", "metaface", "metamap", nullptr},
      {"morefx", "metaface", "multitexture", nullptr},
      {"morefx", "mandelzoom", "level", "recursive level"},
      {"morefx", "mandelzoom", "ysize", "polygon count y"},
      {"morefx", "mandelzoom", "scale", "scaleing"},
      {"extrafx", "pantaline", "width", "Width of the image."},
      {"extrafx", "pantaline", "height", "Height of the image."},
      {"extrafx", "pantaline", "rotation", "Rotation."},
  };
  for (const Case& c : cases) {
    const fxe::TypeDef* d = fxtest::DocumentOfPlugin(c.library).catalogue.find(c.type);
    ASSERT_NE(d, nullptr) << c.type;
    const fxe::PropertyDef* found = nullptr;
    for (const auto* list : {&d->inputs, &d->outputs})
      for (const fxe::PropertyDef& p : *list)
        if (p.name == c.name) found = &p;
    ASSERT_NE(found, nullptr) << c.type << "." << c.name;
    if (c.description) {
      ASSERT_TRUE(found->description.has_value()) << c.type << "." << c.name;
      EXPECT_EQ(*found->description, c.description) << c.type << "." << c.name;
    } else {
      EXPECT_FALSE(found->description.has_value()) << c.type << "." << c.name;
    }
  }
}

}  // namespace
