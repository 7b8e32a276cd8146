// The plug-ins linked into the web player (apps/webplayer/CMakeLists.txt generates the table
// from the plug-ins plugins/web/ builds), in the order the engine takes them.
#pragma once

#include "vintra/fxengine_static.h"

namespace webplayer {

const FxeStaticPlugin* StaticPlugins();
int StaticPluginCount();

}  // namespace webplayer
