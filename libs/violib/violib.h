/* violib.h - the file library: memory, file drivers, compressed blocks, images, word reading.
 *
 * The player, the effect engine, every plug-in and the tools read files through this library.
 * A file driver is a record of functions (VioFileDriver); drivers are registered, mounted with a
 * priority, and every vio_open is routed through them, so an open file behaves the same whatever
 * driver serves it.
 *
 * Sections:
 *   1. Errors
 *   2. Memory
 *   3. File drivers: the record, registration, mounting, selection, helpers for drivers
 *   4. Files: open, read, seek, tell, size, end-of-file, close, load
 *   5. Compressed blocks
 *   6. Images
 *   7. Word reader
 *   8. Splines: keyed curves, prepared for evaluation at any time
 *
 * Conventions. Every call reports failure in its result (null, 0 or -1, as each declaration says)
 * and leaves a message that vio_error() returns. No call throws. Memory that a call hands out is
 * released with the call named in its declaration. The library is meant for one thread: drivers,
 * selections and the last error are process-wide.
 */
#ifndef LIBS_VIOLIB_VIOLIB_H
#define LIBS_VIOLIB_VIOLIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VIOLIB_BUILDING)
#define VIO_API __attribute__((visibility("default")))
#else
#define VIO_API
#endif

/* ---- 1. Errors ---------------------------------------------------------------------------- */

/* The message of the last failure of any call of this library (never null; "" when none yet).
 * The text stays valid until the next failing call. */
VIO_API const char* vio_error(void);

/* Sets the message that vio_error returns, printf style. File drivers call this to say why an
 * init or open failed. */
VIO_API void vio_set_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* ---- 2. Memory ---------------------------------------------------------------------------- */

/* A new block of `bytes` bytes (a request for 0 bytes gives a valid one-byte block), or null
 * when memory runs out. Release it with vio_free. */
VIO_API void* vio_alloc(size_t bytes);

/* Releases a block from vio_alloc or from any call of this library that says so. Null is fine. */
VIO_API void vio_free(void* block);

/* Copies n bytes from src to dst; the two ranges may overlap. */
VIO_API void vio_copy(void* dst, const void* src, size_t n);

/* ---- 3. File drivers ---------------------------------------------------------------------- */

/* The object a driver's open returns. The driver allocates it with vio_alloc (zeroed); the
 * library releases it with vio_free after the driver's close. Word numbers are those of the
 * 36-byte object of 32-bit builds; on x86-64 the byte pointer spans words 2 and 3. */
typedef struct VioDriverFile {
  int32_t handle;    /* word 0: the driver's handle number (the archive driver's slot) */
  int32_t zero;      /* word 1: always 0 */
  uint8_t* bytes;    /* word 2: the file's bytes, for drivers that hold the file in memory */
  int32_t position;  /* word 4: read position */
  int32_t size;      /* word 5: size in bytes */
  int32_t driver[3]; /* words 6 to 8: the driver's own */
} VioDriverFile;

/* Control codes of a driver's control function. While a seek is announced (4099, 4101, 4102,
 * 4103) the next control call on any file of that driver carries the offset instead of a code. */
enum {
  VIO_CONTROL_AT_END = 4097,   /* -> 1 when position >= size, else 0 */
  VIO_CONTROL_TELL = 4098,     /* -> position */
  VIO_CONTROL_SEEK_TO = 4099,  /* announce an absolute seek -> 1 (4101 answers 0) */
  VIO_CONTROL_SIZE = 4100,     /* -> size */
  VIO_CONTROL_SEEK_SET = 4101, /* announce an absolute seek -> 0 */
  VIO_CONTROL_SEEK_CUR = 4102, /* announce a seek relative to the position -> 0 */
  VIO_CONTROL_SEEK_END = 4103, /* announce a seek relative to the end -> 0 */
  VIO_CONTROL_SET_BYTES = 256, /* memory drivers: file's byte pointer = extra -> 0 */
  VIO_CONTROL_SET_SIZE = 257   /* memory drivers: file's size = *(int32_t*)extra -> 0 */
};

/* A file driver: a record of functions. The record must stay valid while it is registered
 * (a static record is the usual case). */
typedef struct VioFileDriver {
  const char* name;   /* unique name, used by vio_mount and vio_select */
  const char* banner; /* one line naming the driver and its version */
  int32_t reserved;   /* 0 */
  /* Prepares the driver; args is a list of texts ended by a null entry, or null.
   * -> 1 on success, 0 on failure. */
  int32_t (*init)(char** args);
  /* -> 1 while the driver can serve files. */
  int32_t (*ready)(void);
  /* Opens path; mode is null (read) or letters such as "rb". -> a file from vio_alloc, or null
   * when the driver does not have the file or cannot open it. */
  VioDriverFile* (*open)(const char* path, const char* mode);
  /* Releases what the driver holds for the file (not the object itself). -> 1, or 0 for a file
   * that is not open. */
  int32_t (*close)(VioDriverFile* file);
  /* Copies up to count bytes at the position into dst and advances. -> bytes copied, 0 at the
   * end, -1 for a file that is not open, -2 for a file not opened for reading. */
  int32_t (*read)(VioDriverFile* file, void* dst, int32_t count);
  /* Writes count bytes. -> bytes written, or -1 (read-only drivers). */
  int32_t (*write)(VioDriverFile* file, const void* src, int32_t count);
  /* Control code (VIO_CONTROL_*) or, while a seek is announced, the seek offset; extra is used
   * by codes 256 and 257. -> the code's result; -1 for a file that is not open. */
  int32_t (*control)(VioDriverFile* file, int32_t codeOrValue, void* extra);
  /* -> a short text about the driver's state. */
  const char* (*describe)(void);
} VioFileDriver;

/* Registers a driver record under its name. Registering the same record again does nothing.
 * -> 1; 0 when the record or its name is null, or another record has that name. */
VIO_API int vio_register_driver(const VioFileDriver* driver);

/* Forgets a registered driver record: it is unmounted and no longer selected. A library that
 * registered a record of its own calls this before it is unloaded, since the record and its
 * functions go with it. The built-in "disk" driver stays. -> 1; 0 for a record not registered. */
VIO_API int vio_unregister_driver(const VioFileDriver* driver);

/* The registered driver of that name, or null. */
VIO_API const VioFileDriver* vio_find_driver(const char* name);

/* Mounts a registered driver, or changes the priority of a mounted one.
 * Opens without a selection try the mounted drivers from the highest priority down (among equal
 * priorities the one mounted last first) and take the first file a driver returns. Priorities
 * of VIO_PRIORITY_SELECTED_ONLY and above mount a driver that serves only while it is selected
 * (the memory-file driver mounts at 1000: its open succeeds for any name, so it must never
 * answer an ordinary open). The built-in file-system driver "disk" is mounted at
 * VIO_PRIORITY_DISK, above the archive's 100: a loose file wins over the archive's entry.
 * -> 1; 0 when no driver of that name is registered. */
VIO_API int vio_mount(const char* name, int priority);

enum { VIO_PRIORITY_ARCHIVE = 100, VIO_PRIORITY_DISK = 500, VIO_PRIORITY_SELECTED_ONLY = 1000 };

/* Called before a selection. Makes sure the built-in driver is registered and mounted and clears
 * the last error. -> the number of registered drivers (callers may ignore it). */
VIO_API int vio_prepare_select(void);

/* Selects a registered driver: until vio_end_select with the same name, vio_open asks only this
 * driver (mounted or not). Selections nest; the latest one rules.
 * -> nonzero when the driver is registered (and now selected), 0 otherwise. */
VIO_API int vio_select(const char* name);

/* Ends the latest selection of that name. -> 1, or 0 when that driver was not selected. */
VIO_API int vio_end_select(const char* name);

/* ---- Helpers for writing drivers ----
 * A driver's control function follows one protocol: codes 4099, 4101, 4102 and 4103 announce a
 * seek, and the next control call on any file of that driver carries the offset. These helpers
 * hold that protocol in one place. A driver keeps one VioSeekState (zeroed: nothing announced),
 * checks that the file is one of its open files, and hands the call on. */

/* The seek a driver has announced and not yet received the offset of (0: none). */
typedef struct VioSeekState {
  int32_t pending;
} VioSeekState;

/* The control call of a driver that keeps each file's read position in file->position and its
 * size in file->size (word 4 and word 5). Answers VIO_CONTROL_AT_END, _TELL and _SIZE; records
 * an announced seek (-> 1 for VIO_CONTROL_SEEK_TO, 0 for the others); while one is announced,
 * takes codeOrValue as the offset, moves file->position there (kept within 0..size) and -> 0.
 * Any other code -> 0 and changes nothing. The file must be one the driver has open (the driver
 * answers -1 itself for others, leaving an announced seek pending). */
VIO_API int32_t vio_driver_control(VioSeekState* seek, VioDriverFile* file, int32_t codeOrValue);

/* For drivers that serve bytes held in memory: file->bytes holds file->size bytes, read from
 * file->position. Copies up to count bytes into dst and advances the position.
 * -> bytes copied; 0 at the end, for count <= 0 or when file->bytes is null. */
VIO_API int32_t vio_memory_read(VioDriverFile* file, void* dst, int32_t count);

/* The control call of a memory driver: vio_driver_control, and also VIO_CONTROL_SET_BYTES
 * (file->bytes = extra) and VIO_CONTROL_SET_SIZE (file->size = *(int32_t*)extra, negative
 * sizes taken as 0; the position is kept within the new size), both -> 0. The bytes stay the
 * caller's: the driver does not free them. A null extra for SET_SIZE -> -1. */
VIO_API int32_t vio_memory_control(VioSeekState* seek, VioDriverFile* file, int32_t codeOrValue,
                                   void* extra);

/* ---- 4. Files ----------------------------------------------------------------------------- */

typedef struct VioFile VioFile;

/* Opens path for reading through the drivers (see vio_mount for the order). Mode: null or letters
 * such as "r", "rb"; "w", "a" and "+" are refused, since files are read-only here.
 * -> a file to close with vio_close, or null (message: the path and why). */
VIO_API VioFile* vio_open(const char* path, const char* mode);

/* Reads up to count bytes into dst. -> bytes read (fewer only at the end), 0 at the end or for
 * count 0, -1 on failure (bad arguments, file not readable). */
VIO_API long vio_read(VioFile* file, void* dst, long count);

/* Moves the position: whence SEEK_SET, SEEK_CUR or SEEK_END. The position is kept within 0..size.
 * -> 0, or -1 for bad arguments or an offset beyond 32 bits. */
VIO_API int vio_seek(VioFile* file, long offset, int whence);

/* -> the position, or -1. */
VIO_API long vio_tell(VioFile* file);

/* -> the size in bytes, or -1. */
VIO_API long vio_size(VioFile* file);

/* -> 1 when the position is at or past the end, 0 when not, -1 for a null file. */
VIO_API int vio_eof(VioFile* file);

/* Closes the file and releases it. -> 1, or 0 when the file was null or the driver refused (the
 * file is released all the same). */
VIO_API int vio_close(VioFile* file);

/* Reads a whole file through the drivers into a new block of *size bytes, with one extra 0 byte
 * after them so that a text can be used as a C string. Release *bytes with vio_free.
 * -> 1; 0 on failure, with *bytes null and *size 0. */
VIO_API int vio_load(const char* path, void** bytes, size_t* size);

/* vio_load for a file that may hold at most `limit` bytes: a larger one is refused by its size,
 * before anything is read or unpacked ("PATH: 536870912 bytes, more than the 67108864 this
 * file may have"). Memory that runs out is a failure with a message too. -> 1, or 0. */
VIO_API int vio_load_at_most(const char* path, size_t limit, void** bytes, size_t* size);

/* ---- 5. Compressed blocks ----------------------------------------------------------------- */

/* One compressed block: a single zstd frame of packedSize bytes that unpacks to exactly
 * unpackedSize bytes. */
typedef struct VioPackedBlock {
  int32_t packedSize;
  int32_t unpackedSize;
  int32_t reserved; /* not used */
  const void* packed;
  void* output; /* out: a new block of unpackedSize bytes (vio_free), null on failure */
} VioPackedBlock;

/* Unpacks block->packed into a new block. Fails (0, output null) when the sizes are negative,
 * the bytes are not exactly one frame, the frame is corrupt, or it unpacks to any other size.
 * -> 1 on success. */
VIO_API int vio_decompress(VioPackedBlock* block);

/* What vio_decompress checks before it unpacks anything, without unpacking: the sizes are not
 * negative, the packed bytes are exactly one frame, and the frame can hold exactly
 * unpackedSize bytes. block->output is not touched. -> 1, or 0 with the message set. A block
 * that passes can still fail to unpack when its content is damaged. */
VIO_API int vio_check_packed(const VioPackedBlock* block);

/* Unpacks block->packed into `destination`, which has room for block->unpackedSize bytes:
 * the way to unpack straight into the buffer the bytes are wanted in. block->output is not
 * touched. -> 1; 0 with the message set for what vio_decompress refuses (the destination's
 * contents are then undefined). */
VIO_API int vio_decompress_into(const VioPackedBlock* block, void* destination);

/* ---- 6. Images ---------------------------------------------------------------------------- */

/* A decoded picture: width x height pixels of 4 bytes (red, green, blue, alpha), top row first.
 * library[0] is the file format (VIO_IMAGE_*), library[1] the file's bits per pixel, library[2]
 * 0. Release with vio_free_pixmap. */
typedef struct VioPixmap {
  int32_t width, height;
  int32_t library[3];
  uint8_t* pixels;
} VioPixmap;

enum {
  VIO_IMAGE_JPEG = 1,
  VIO_IMAGE_TGA = 2,
  VIO_IMAGE_PCX = 3,
  VIO_IMAGE_GIF = 4,
  VIO_IMAGE_PNG = 5
};

/* Pictures larger than this many pixels on a side, or VIO_IMAGE_MAX_PIXELS in all, are refused;
 * so are image files of more than VIO_IMAGE_MAX_FILE_BYTES (before they are read). */
enum {
  VIO_IMAGE_MAX_SIDE = 16384,
  VIO_IMAGE_MAX_PIXELS = 16 * 1024 * 1024,
  VIO_IMAGE_MAX_FILE_BYTES = 256 * 1024 * 1024
};

/* Read a file through the drivers and decode it. -> a pixmap, or null (message: file and why).
 * JPEG (baseline and progressive, grey, colour and CMYK); TGA (colour-mapped, true-colour and
 * grey, uncompressed and RLE); GIF (first frame; transparent pixels get alpha 0); PCX (8-bit
 * with a 256-colour palette, 24-bit and 32-bit, RLE or plain); PNG (every colour type and depth,
 * interlaced or not; tRNS transparency becomes alpha, 16-bit channels keep their high byte).
 * JPEG files with damaged data that libjpeg can still decode read as it decodes them (the
 * warning goes to the debug channel); TGA files stored right to left are mirrored back. */
VIO_API VioPixmap* vio_read_jpeg(const char* path);
VIO_API VioPixmap* vio_read_tga(const char* path);
VIO_API VioPixmap* vio_read_pcx(const char* path);
VIO_API VioPixmap* vio_read_gif(const char* path);
VIO_API VioPixmap* vio_read_png(const char* path);

/* Chooses the reader by the path's extension ("jpg", "jpeg", "png", "tga", "pcx", "gif"), without
 * regard to case. -> a pixmap, or null (also for any other extension). */
VIO_API VioPixmap* vio_read_image(const char* path);

/* Decode `size` bytes in memory. -> a pixmap, or null (message says why). */
VIO_API VioPixmap* vio_decode_jpeg(const void* bytes, size_t size);
VIO_API VioPixmap* vio_decode_tga(const void* bytes, size_t size);
VIO_API VioPixmap* vio_decode_pcx(const void* bytes, size_t size);
VIO_API VioPixmap* vio_decode_gif(const void* bytes, size_t size);
VIO_API VioPixmap* vio_decode_png(const void* bytes, size_t size);
/* Picks the decoder by extension as vio_read_image does ("jpg", ".JPG" and "a/b.jpg" all work). */
VIO_API VioPixmap* vio_decode_image(const void* bytes, size_t size, const char* extension);

/* Releases a pixmap and its pixels. Null is fine. */
VIO_API void vio_free_pixmap(VioPixmap* pixmap);

/* ---- 7. Word reader ----------------------------------------------------------------------- */

/* Rules.
 * - Blanks are space, tab, carriage return, line feed, vertical tab and form feed. A word is a
 *   longest run of other bytes; there is no quoting and no comment syntax. Bytes of 128 and above
 *   are word bytes.
 * - A line ends at a line feed; a carriage return before it belongs to the line end.
 * - A word longer than the caller's buffer is cut to capacity - 1 bytes; the whole word is still
 *   consumed, so the next read starts after it.
 * - Numeric reads consume the next word and convert its longest numeric prefix, in the C locale
 *   whatever the process locale: "12abc" gives 12, "3.9" read as an integer gives 3, a word with
 *   no numeric prefix gives 0. Integers beyond 32 bits are clamped. Floats accept "1e3", ".5",
 *   "-0.25", "inf" and "nan".
 * - At the end of the text every read yields nothing: vio_words_next and vio_words_rest_of_line
 *   return 0 with an empty buffer, vio_words_int returns 0 and vio_words_float 0.0. The reader
 *   stays at the end; reading on is harmless.
 * - Keyword lists compare whole words without regard to ASCII case. */
typedef struct VioWords VioWords;

/* A reader over a copy of text (the caller keeps its text). -> a reader to close with
 * vio_words_close, or null for a null text or when memory runs out. */
VIO_API VioWords* vio_words_open(const char* text);

/* Reads the next word into buffer (NUL-terminated, cut to capacity - 1 bytes). A null buffer or
 * capacity 0 skips the word. -> 1 when a word was read, 0 at the end of the text or for a null
 * reader. */
VIO_API int vio_words_next(VioWords* words, char* buffer, size_t capacity);

/* The next word as an integer, or 0 (see the rules). */
VIO_API int vio_words_int(VioWords* words);

/* The next word as a float, or 0.0 (see the rules). */
VIO_API float vio_words_float(VioWords* words);

/* Copies the rest of the current line, without the blanks that begin and end it and without the
 * line end, into buffer, and moves to the start of the next line. -> 1 when there was text left
 * (the rest may be empty), 0 at the end of the text or for a null reader. */
VIO_API int vio_words_rest_of_line(VioWords* words, char* buffer, size_t capacity);

/* Position (from 1) of word in the blank-separated keyword list, comparing without regard to
 * ASCII case; 0 when absent or when either text is null or empty. */
VIO_API int vio_keyword_index(const char* word, const char* keywords);

/* Releases a reader. Null is fine. */
VIO_API void vio_words_close(VioWords* words);

/* ---- 8. Splines ---------------------------------------------------------------------------- */

/* A spline is a time-ordered list of keys (time, tension, continuity, bias and `dimension`
 * values) and an interpolation type. The caller makes keys with vio_spline_new_key, fills them,
 * links them with vio_spline_add_key, calls vio_spline_prepare once after a batch of changes, and
 * then evaluates the curve at any time with vio_spline_evaluate.
 *
 * Kinds.
 * - VIO_SPLINE_CURVE: each value is interpolated on its own, by the record's type:
 *   VIO_SPLINE_LINEAR: straight lines between neighbouring keys.
 *   VIO_SPLINE_HERMITE (the type after create): a cubic Hermite curve through every key whose
 *     tangents the key shapes with tension, continuity and bias (the Kochanek-Bartels weights):
 *     tension 1 makes both tangents at the key zero, tension -1 doubles them; continuity != 0
 *     makes the incoming and outgoing tangents differ (a corner at 1 or -1); bias > 0 weights
 *     the stretch before the key more, bias < 0 the stretch after it. Uneven key spacing is
 *     allowed for: evenly rising values give a straight line whatever the spacing.
 *   VIO_SPLINE_BSPLINE: the uniform cubic B-spline with the keys as control points, one span per
 *     key interval (the span's parameter runs linearly with time inside it). It starts exactly at
 *     the first key and ends exactly at the last; between them it passes near, not through, the
 *     keys and stays inside the convex hull of their values.
 * - VIO_SPLINE_ROTATION (dimension 4): the four values of a key are one rotation, read as a
 *   quaternion (x, y, z, w) or, with rotationForm = VIO_ROTATION_AXIS_ANGLE, as an axis x, y, z
 *   and an angle in radians. Every key is normalised and turned to the same side as the key
 *   before it, so that each stretch takes the shorter way round. Type VIO_SPLINE_LINEAR gives
 *   spherical linear interpolation along that shortest arc at constant angular speed; the other
 *   types give a smooth curve: a cubic Hermite curve in four dimensions between the two keys,
 *   with tangents on the sphere from the neighbouring keys' relative rotations (shaped by
 *   tension, continuity and bias as above), normalised. Results are always unit rotations, equal
 *   to the keys at key times, with a continuous rate of turn through the keys (continuity 0).
 *   Results come in the keys' form: a unit quaternion, or a unit axis and an angle in [0, 2pi]
 *   (axis (0, 0, 1) and angle 0 for no rotation).
 *
 * Decisions shared by every kind and type.
 * - First and last key: the curve behaves as if one more key lay beyond each end, mirrored
 *   through the end key in time and value (for rotations: the same turn continued), so the end
 *   tangent follows the neighbouring stretch, and a B-spline ends on its end keys.
 * - Before the first key the curve holds the first key's values; at and after the last key it
 *   holds the last key's values. Non-finite evaluation times count as before the first key.
 * - Keys with equal times make a step: at that time and after, the curve follows the last of
 *   them, and the curve on each side of the step is computed as if the other side were not there
 *   (each side has its own end conditions).
 * - No keys: all values 0 (rotations: no rotation, that is (0, 0, 0, 1) or axis (0, 0, 1) angle
 *   0). One key: that key's values everywhere (a rotation normalised). Two keys with zero
 *   tension, continuity and bias: hermite and bspline give the straight line between them,
 *   rotations the shortest arc. A rotation key turned to the other side comes out as its
 *   negation, which is the same rotation.
 * - Evaluation reads only what prepare stored: it finds the stretch through a bucket index over
 *   time (no walk of the list), so a curve of thousands of keys costs what a short one does, and
 *   keys changed, unlinked or freed after prepare cannot make it read freed memory. Changes show
 *   after the next prepare.
 * - Values that are NaN or infinite are carried into the results, never used as indexes. */

enum { VIO_SPLINE_ROTATION = 1, VIO_SPLINE_CURVE = 2 };
enum { VIO_SPLINE_LINEAR = 1, VIO_SPLINE_HERMITE = 2, VIO_SPLINE_BSPLINE = 3 };
enum { VIO_ROTATION_QUATERNION = 0, VIO_ROTATION_AXIS_ANGLE = 1 };
enum { VIO_SPLINE_MAX_DIMENSION = 64 };

/* One key. The caller fills time, tension, continuity, bias and values; next and link belong to
 * the list. */
typedef struct VioSplineKey {
  struct VioSplineKey* next;  /* the following key in time order; null for the last */
  struct VioSplineKey** link; /* the pointer that points at this key (the previous key's next, or
                                 the spline's first); null while the key is not linked */
  float time;
  float tension;
  float continuity;
  float bias;
  float values[]; /* `dimension` floats */
} VioSplineKey;

struct VioSplineIndex;

/* A spline record. first, type and rotationForm may be read and written by the caller (prepare
 * again after a change); kind and dimension are fixed at creation. */
typedef struct VioSpline {
  VioSplineKey* first;          /* the first key in time order, null when there are none */
  int32_t dimension;            /* values per key, 1 to VIO_SPLINE_MAX_DIMENSION */
  int32_t type;                 /* VIO_SPLINE_LINEAR, _HERMITE (after create) or _BSPLINE */
  int32_t kind;                 /* VIO_SPLINE_CURVE or VIO_SPLINE_ROTATION */
  int32_t rotationForm;         /* rotation kind: VIO_ROTATION_QUATERNION (after create) or
                                   VIO_ROTATION_AXIS_ANGLE */
  struct VioSplineIndex* index; /* the library's: what prepare computed */
} VioSpline;

/* A new empty spline of that kind with `dimension` values per key (the rotation kind takes 4).
 * -> the spline, to release with vio_spline_release; null (message) for another kind, a
 * dimension out of range, or when memory runs out. */
VIO_API VioSpline* vio_spline_create(int kind, int dimension);

/* A new zeroed key with room for the spline's values, not linked. Link it with
 * vio_spline_add_key or release it with vio_spline_free_key; only the spline that made a key
 * takes it. -> the key, or null (message) for a null spline or when memory runs out. */
VIO_API VioSplineKey* vio_spline_new_key(VioSpline* spline);

/* Links a key of this spline that is in no list (new, or unlinked by hand or with
 * vio_spline_unlink_key) into the list in time order; a key whose time equals that of keys
 * already there goes after them. Keys added in rising time order are appended without a walk of
 * the list. -> 1; 0 (message, the key stays unlinked and the caller's) for a null argument, a key
 * made by another spline, or a time that is NaN or infinite. */
VIO_API int vio_spline_add_key(VioSpline* spline, VioSplineKey* key);

/* Unlinks a linked key (its next and link become null) and leaves it to the caller. Null, or a
 * key whose link is null, is fine. Unlinking by hand through the link field also works
 * (*key->link = key->next, and the next key's link = key->link); such a key keeps its old fields,
 * so give it to vio_spline_add_key or vio_spline_free_key, not to this call. */
VIO_API void vio_spline_unlink_key(VioSplineKey* key);

/* Releases a key that is in no list (unlinked by hand or with vio_spline_unlink_key; freeing a
 * linked key leaves the list pointing at freed memory). Null is fine. A key not linked when its
 * spline was released is still freed here. */
VIO_API void vio_spline_free_key(VioSplineKey* key);

/* Computes what evaluation needs from the keys, the type and the rotation form. Call it after a
 * batch of keys was added, changed or removed. Key times changed in place are put back in time
 * order here (stable: equal times keep their order). -> 1; 0 (message) for a null spline or when
 * memory runs out, the curve then evaluates as having no keys. */
VIO_API int vio_spline_prepare(VioSpline* spline);

/* The curve's values at `time`: a pointer to `dimension` floats inside the record, valid until
 * the next evaluate or prepare of the same record or its release; the caller may change them in
 * place. A record never prepared is prepared first. Never null for a spline from
 * vio_spline_create; null for a null spline. */
VIO_API float* vio_spline_evaluate(VioSpline* spline, float time);

/* Releases a spline and every key linked into it. Null is fine. */
VIO_API void vio_spline_release(VioSpline* spline);

#ifdef __cplusplus
}
#endif

#endif /* LIBS_VIOLIB_VIOLIB_H */
