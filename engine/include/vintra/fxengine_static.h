/* fxengine_static.h - plug-ins linked into the program, for builds without dlopen (the web).
 *
 * An engine built with FX_STATIC_PLUGINS opens no files: fxe_load_plugin_dirs takes the plug-ins
 * registered here in place of the first directory's "*.so" files (the directories are not read;
 * later directories add nothing), binds their exports through each lookup by the same names as
 * dlsym would, and checks them and their definition documents as it does a library's. A build
 * with dlopen ignores the registration.
 */
#ifndef VINTRA_FXENGINE_STATIC_H
#define VINTRA_FXENGINE_STATIC_H

#ifdef __cplusplus
extern "C" {
#endif

/* The address of the named export ("qfxCreate", "qfxInterfaceVersion", ...), or null when the
 * plug-in has none. */
typedef void* (*FxeExportLookup)(const char* name);

typedef struct FxeStaticPlugin {
  const char* file;       /* its name as a library file, for messages: "mainfx.so" */
  FxeExportLookup lookup; /* its exports */
} FxeStaticPlugin;

/* Registers `count` plug-ins, in the order the engine takes them (the table, not a copy, is
 * kept: it must outlive every plug-in set). Call before fxe_load_plugin_dirs, from the thread
 * that loads. */
void fxe_register_static_plugins(const FxeStaticPlugin* plugins, int count);

#ifdef __cplusplus
}
#endif
#endif /* VINTRA_FXENGINE_STATIC_H */
