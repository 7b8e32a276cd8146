// version.h - the version of the plug-in interface this kit describes.
//
// The interface is the qfx* exports (qfx.h), the records (records.h) and the host-services
// record (hostservices.h). Its version is (major, minor):
//   - the minor number grows when the interface grows in a way older plug-ins do not notice:
//     an entry appended to the host-services record, a new optional export, a new message code.
//     A plug-in built for a later minor version checks each entry it needs for null, as an
//     older engine's record lacks it;
//   - the major number grows when something that exists changes: a record's layout, an entry's
//     meaning, a required export. The engine refuses a plug-in built for another major version
//     and names both versions.
// History:
//   1.0  the ten qfx* exports, the three optional qed* exports, the records, the host-services
//        record up to setPropertyText. A plug-in without qfxInterfaceVersion is taken as 1.0.
//   1.1  the host-services entry `fault`.
//   1.2  the export qfxInterfaceVersion; the host-services entries runningElement,
//        noteInitFailure and report (hostservices.h), which replace the engine functions a
//        plug-in used to look up by name.
//   1.3  the host-services entry recentSound (the music's latest samples, for effects that
//        show the sound); the optional export qfxStateReach (how far back an effect's state
//        reaches, refined from its values).
//
// Every plug-in built with vintra_add_plugin (or with the installed exports.cpp) exports
// qfxInterfaceVersion, which returns VINTRA_PLUGIN_INTERFACE_VERSION of the kit it was built
// with. A build may define VINTRA_PLUGIN_INTERFACE_MAJOR and _MINOR itself, before any of the
// kit's headers, to claim another version; the engine's tests build a plug-in for the next major
// version that way. A plug-in that claims a version must keep to that version's rules.
#ifndef VINTRA_VERSION_H
#define VINTRA_VERSION_H

#include <stdint.h>

#ifndef VINTRA_PLUGIN_INTERFACE_MAJOR
#define VINTRA_PLUGIN_INTERFACE_MAJOR 1
#endif
#ifndef VINTRA_PLUGIN_INTERFACE_MINOR
#define VINTRA_PLUGIN_INTERFACE_MINOR 3
#endif

// (major, minor) packed as qfxInterfaceVersion returns it: the major number in the high 16 bits.
#define VINTRA_PLUGIN_INTERFACE_PACK(major, minor) \
  ((uint32_t)(((uint32_t)(major) << 16) | ((uint32_t)(minor)&0xffffu)))
#define VINTRA_PLUGIN_INTERFACE_VERSION \
  VINTRA_PLUGIN_INTERFACE_PACK(VINTRA_PLUGIN_INTERFACE_MAJOR, VINTRA_PLUGIN_INTERFACE_MINOR)
#define VINTRA_PLUGIN_INTERFACE_MAJOR_OF(version) ((uint32_t)(version) >> 16)
#define VINTRA_PLUGIN_INTERFACE_MINOR_OF(version) ((uint32_t)(version)&0xffffu)

#endif  // VINTRA_VERSION_H
