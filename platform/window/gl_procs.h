/* gl_procs.h - OpenGL extension functions and extension names.
 *
 * Both calls need an OpenGL context current on the calling thread; without one they find
 * nothing. Function pointers stay valid while that context lives.
 */
#ifndef PLATFORM_WINDOW_GL_PROCS_H
#define PLATFORM_WINDOW_GL_PROCS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The entry point of the named OpenGL function ("glActiveTextureARB"), or null when no context
 * is current, the name is null, or the implementation does not know it. Callers that depend on
 * an extension check fxp_gl_extension first: some implementations hand out an entry for any
 * name. */
void* fxp_gl_proc(const char* name);

/* -> nonzero when the current context offers the named extension ("GL_ARB_multitexture"),
 * 0 when not, when the name is null, or when no context is current. */
int fxp_gl_extension(const char* name);

/* The selector of the active texture unit (glActiveTextureARB, called with GL_TEXTURE0_ARB,
 * GL_TEXTURE1_ARB ...) when the current context offers GL_ARB_multitexture, else null. */
typedef void (*FxpActiveTextureProc)(unsigned int unit);
FxpActiveTextureProc fxp_gl_active_texture(void);

#ifdef __cplusplus
}
#endif
#endif /* PLATFORM_WINDOW_GL_PROCS_H */
