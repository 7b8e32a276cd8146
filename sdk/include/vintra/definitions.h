// definitions.h - the definition document: what a plug-in declares, and its grammar.
//
// Every plug-in carries one definition document, returned by qfxGetInfo (vintra/qfx.h). The
// engine reads it when it loads the plug-in, vintra-propgen reads it at build time (the
// property constants of "<plugin>/properties.h", the embedded text), and both refuse a document
// that breaks any rule below with its line and element ("line 4: effectdef 'oval', propertydef
// 'width': default 'wide' is not a number"). The example plug-in, examples/starburst-plugin/
// (starburst.xml), is a complete document.
//
// Grammar. The document is XML restricted to this shape:
//
//   document    := <defdoc> (contextdef | effectdef)* </defdoc>
//   contextdef  := <contextdef type= compatible= version= provides= [state=]> body </contextdef>
//   effectdef   := <effectdef type= compatible= version= [options=] [state=]> body </effectdef>
//   body        := [<description>ONE LINE OF TEXT</description>]
//                  [<init> propertydef* </init>]
//                  [<runtime> propertydef* </runtime>]
//                  [<output> propertydef* </output>]
//                  [<help>FREE TEXT</help>]
//   propertydef := <propertydef name= type= [default=] [description=]/>
//
//   - plain ASCII (tabs and line breaks aside); no XML declaration, comments, doctype,
//     processing instructions, CDATA sections or entity references;
//   - <defdoc> has no attributes and no text; contextdef and effectdef come in any order;
//   - the attributes of an element each once, in any order, and no others (but see "Build
//     attributes" below); `type` and `name` not empty;
//   - the children of a definition each at most once, in the order shown, without attributes;
//   - a propertydef is empty (no children, no text);
//   - line ends LF or CR LF in the source; the embedded text has CR LF (vintra-propgen --embed).
//
// Attributes of a definition:
//   type        the type name a demo document writes (<effect type="starburst">); unique in a
//               plug-in set: a type two libraries declare stops the load with both file names.
//   compatible  where an element of the type may stand: "document" (the top level), a context
//               kind ("openglcontext", "q3dcontext"), "all" or "ALL" (anywhere); "GL" counts as
//               "openglcontext".
//   provides    contextdef only: the context kind its nested elements find; "" for none.
//   version     the type's own version text, kept and shown, not checked.
//   options     effectdef only: "recvmsg" when the effect wants the engine's messages
//               (FxMessageCode in vintra/qfx.h); "" or absent otherwise.
//   state       how far back what the element draws or outputs depends on the frames before
//               (what a renderer must replay before the first frame of a range that starts
//               mid-demo, see docs/player.md): "none" (the default: a function of its time and
//               inputs), "seconds:S" or "frames:N" (only the last S seconds or N renders count),
//               "input:NAME" (as many seconds as the float input NAME holds; a sourced input
//               counts as unbounded), "unbounded" (everything since the element became active),
//               "global" (unbounded, and what it changes outlives it: the main clock, shared
//               state), "clocks" (unbounded, and the named clocks other than "main" it changes
//               outlive it: it counts wherever an element on such a clock shows), "picture"
//               (it draws over the previous frame's picture), "clears" (it replaces the whole
//               picture, so earlier frames no longer show). An effect whose reach depends on its
//               values refines this after init through the optional export qfxStateReach.
//
// Properties. Inputs are the <init> properties followed by the <runtime> ones, numbered from
// 0 in document order; outputs are the <output> properties, numbered from 0. qfxProperty binds
// records by these numbers (vintra/effectbase.h). <init> inputs are read by the effect at init,
// <runtime> ones while it runs. No two inputs and no two outputs of a type share a name.
//   type        float, int, string, vector, rgba, angleaxis, quaternion, image, resource,
//               enum(a,b,...) (names of lower-case letters and digits, not empty, no repeats),
//               and the pointer types geom, float-grid, float-array, vector-array, rgba-array,
//               trivertexarray, viopixmap (values only from a source element). The value layouts
//               are in vintra/records.h.
//   default     the value a document that does not set the property gets, in the strict written
//               form: numbers plain decimals ("1.0", ".5", "-4"; no exponent, no '+', no blanks
//               around), vector/rgba/angleaxis numbers separated by single blanks, an enum one
//               of its names exactly as declared, string and image any text. quaternion,
//               resource and the pointer types take no default. Without a default a property
//               starts as zero, the empty text or null.
//   description one line for the reference (fxinfo --markdown).
//
// Build attributes. A plug-in's source document may give each effectdef and contextdef three
// more attributes that only the build reads (vintra_add_plugin(... FACTORY), or
// vintra-propgen --factory), to generate the plug-in's type table:
//   class="ns::Name"   the C++ class that qfxCreate makes for the type; "none" declares a type
//                      the plug-in does not build (creating it gives null)
//   header="a/b.h"     the header that declares the class, relative to the document's folder
//   match="anycase"    the type name matches in any letter case; "exact" (the default) as written
// The build strips them from the embedded document (vintra-propgen --embed, --stripped), so the
// engine never sees them and the grammar above is the whole of what it accepts.
#ifndef VINTRA_DEFINITIONS_H
#define VINTRA_DEFINITIONS_H

// The plug-in's embedded definition document, NUL-terminated with CR LF line ends: written by
// vintra-propgen --embed (vintra_add_plugin does it) and returned by the exports' qfxGetInfo.
extern const char fxDefinitionDocument[];
#endif  // VINTRA_DEFINITIONS_H
