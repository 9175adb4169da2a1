/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * PELLUX: file-format identification from the first bytes of an input.
 *
 * A host names a file by path (optionally read through its own I/O
 * procedures) or hands over a block of bytes, with a hint (the format code
 * it expects, 0 for none). The library answers a format code and writes a
 * version index through outVersion.
 *
 * Threads: every call may be made from any number of threads at once, and
 * each gets exactly the answer the same call gives alone. A call's state is
 * its thread's own; the few process-wide steps (the identifier map's first
 * sort, a set of the compound probe's large buffers) take a lock of their
 * own for that step alone. Nothing stays serial for the host to arrange, and
 * a host that serialises its calls gets what it always got. The same holds
 * for the Windows DLL, which keeps per-thread state too.
 *
 * A host's FileIoProcs are then called from several threads at once, each
 * call with the handle its own open returned: they must be safe for that,
 * or the host serialises the calls that pass them. A procedure must never
 * call the library: the call it serves keeps its state in the thread's one
 * copy. Such a nested call is refused without touching anything: by path it
 * answers PELLUX_ERR_OPEN, by block PELLUX_ERR_MEMORY.
 *
 * A host that calls from many threads should hold the sibling library
 * loaded itself (see below): otherwise each unrecognised input loads and
 * releases it, and the system loader does that one at a time.
 */
#ifndef PELLUX_PELLUX_H
#define PELLUX_PELLUX_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header. Compare with the version the loaded library
 * reports (PelluxVersionString) where it matters. Raised together with the
 * project's version; the build stops when the two differ. */
#define PELLUX_VERSION_MAJOR 0
#define PELLUX_VERSION_MINOR 2
#define PELLUX_VERSION_PATCH 0
#define PELLUX_VERSION_STRING "0.2.0"

#if defined(_WIN32) && !defined(_WIN64)
#define PELLUX_CALL __stdcall
#elif defined(_WIN32)
#define PELLUX_CALL
#else
#define PELLUX_CALL
#endif

/* The sibling identification library's stream procedures and entry point
 * use the C calling convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define PELLUX_CDECL __cdecl
#else
#define PELLUX_CDECL
#endif

#if defined(PELLUX_BUILDING_LIBRARY)
#if defined(_WIN32)
/* The module definition file names the exports and their ordinals. */
#define PELLUX_EXPORT
#else
#define PELLUX_EXPORT __attribute__((visibility("default")))
#endif
#else
#if defined(_WIN32)
#define PELLUX_EXPORT __declspec(dllimport)
#else
#define PELLUX_EXPORT
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of PelluxFile, pellux and PelluxBlock. A positive value is the
 * format code recognised.
 *
 * An input that begins with the signature of a modern format the library
 * does not identify (ELF, PE or Mach-O executables, gzip, bzip2, xz and
 * other compressed streams and archives, SQLite databases, timezone data,
 * fonts, Ogg, FLAC, MP4, RIFF audio and video, ...; the README lists them)
 * gets no answer from the recognisers, whatever the hint: their bytes would
 * otherwise satisfy statistical tests for text or plotter files by chance.
 * The result is the sibling library's answer, or PELLUX_NOT_RECOGNISED. */
enum {
    PELLUX_NOT_RECOGNISED = 0,
    PELLUX_ERR_OPEN = -1,     /* the input cannot be opened (also: path too long) */
    PELLUX_ERR_READ = -2,     /* the first read delivered nothing */
    PELLUX_ERR_MEMORY = -3    /* the header buffer cannot be allocated */
};

/* Longest path the library accepts, terminator included. A longer path is
 * refused with PELLUX_ERR_OPEN before anything is opened. */
#define PELLUX_MAX_PATH 300

/* Longest memory block PelluxBlock examines. A longer block is truncated:
 * only its first PELLUX_MAX_BLOCK bytes are seen. A negative length is
 * treated as an empty block. */
#define PELLUX_MAX_BLOCK 65535

/* The host's I/O procedures, lent for one call. Every slot is
 * pointer-sized and uses the PELLUX_CALL convention. Handles are 32-bit
 * values; exactly -1 from open means failure (0 is a valid handle). */
typedef int32_t(PELLUX_CALL *PelluxOpenProc)(char *path, int32_t unused1, int32_t unused2);
typedef int32_t(PELLUX_CALL *PelluxReadProc)(int32_t handle, void *buffer, int32_t count);
typedef int32_t(PELLUX_CALL *PelluxCloseProc)(int32_t handle);
/* origin: 0 from the start, 1 from the current position, 2 from the end.
 * Returns the new position from the start, or -1 on failure. */
typedef int32_t(PELLUX_CALL *PelluxSeekProc)(int32_t handle, int32_t offset, int32_t origin);

typedef struct FileIoProcs {
    PelluxOpenProc open;   /* slot 0, may be null: the call answers -1 */
    PelluxReadProc read;   /* slot 1, may be null: the call answers -2 */
    void *reserved;        /* slot 2, never called */
    PelluxCloseProc close; /* slot 3, may be null: the input is not closed */
    PelluxSeekProc seek;   /* slot 4, a null slot makes every seek fail */
} FileIoProcs;

/* Identify the file at path; same as PelluxFile(path, hint, outVersion, 0). */
PELLUX_EXPORT int32_t PELLUX_CALL pellux(const char *path, int32_t hint, uint32_t *outVersion);

/* Legacy module exit procedure: always 1. */
PELLUX_EXPORT int32_t PELLUX_CALL WEP(int32_t unused);

/* Identify the file at path, through procs when it is not null.
 *
 * Without procs (POSIX) nothing the library opens may hold it up: the path
 * is opened without blocking and without becoming a controlling terminal,
 * and a read that would wait delivers nothing. A named pipe with no writer,
 * or whose writer has written nothing yet, answers PELLUX_ERR_READ; bytes a
 * slow writer has not yet written count as the end of the input. Devices
 * are still opened and read (/dev/zero reads as zeros). */
PELLUX_EXPORT int32_t PELLUX_CALL PelluxFile(const char *path, int32_t hint, uint32_t *outVersion,
                                             const FileIoProcs *procs);

/* Identify a block of bytes in memory. No compound-document walk is made
 * for a block. */
PELLUX_EXPORT int32_t PELLUX_CALL PelluxBlock(const void *bytes, int32_t length, int32_t hint,
                                              uint32_t *outVersion);

/* A host that asks about many inputs: the library loads the sibling
 * library (TARVI.DLL in the library's own directory, below) for every input
 * nothing else recognised and releases it right after, which maps and
 * unmaps the module each time. Load it once yourself before the first call
 * (dlopen with RTLD_NOW | RTLD_LOCAL, or LoadLibraryEx with
 * LOAD_WITH_ALTERED_SEARCH_PATH, by its full path) and release it when you
 * are done: the library's load and release then only count references, and
 * its answers are the same. The command-line tool does this. Where no
 * sibling stands beside the library, it does not look for one again for a
 * second: a sibling put there while the library is in use answers from at
 * most a second later on. */

/* ---- For writers of a sibling identification library ------------------
 *
 * When nothing recognised an input, the library loads "TARVI.DLL" from its
 * own directory (the full name it had when it was loaded), calls its
 * export TarviProbe once and releases it. Where it found none, it does not
 * look again for a second. It is loaded by its full path and
 * the process's current directory is never changed. On POSIX the
 * sibling's own dependencies are found through its run path (such as
 * $ORIGIN) and the loader's usual search: LD_LIBRARY_PATH and the host's
 * environment still apply. On Windows they are looked for in the sibling's
 * directory and the system directory; where the loader lacks those search
 * flags, LoadLibraryEx with LOAD_WITH_ALTERED_SEARCH_PATH searches the
 * sibling's directory first, then the system directories, the current
 * directory and PATH. A sibling that loads companion libraries itself
 * should load them by full path (built from its own module's name), never
 * by a bare name the search would resolve. The
 * sibling is lent a stream over the input: the header bytes already read,
 * and for file input the rest of the file through the library's own input
 * procedures. Its 16-bit identifier is mapped to a format code and version
 * index by the library's identifier map.
 *
 * On 32-bit Windows the record is exactly 19 slots of 32 bits (76 bytes);
 * on 64-bit platforms the procedure and pointer slots are pointer-sized. */
typedef struct LentStream LentStream;

/* Slot 0: accepts anything, returns 0. */
typedef int32_t(PELLUX_CDECL *LentStreamNoopProc)(LentStream *stream);
/* Reads up to count bytes at the stream position into dest; *delivered
 * says how many arrived. Returns 0, or -9 when the read started at the end
 * of the bytes in hand (bytes may still have been delivered by a refill). */
typedef int32_t(PELLUX_CDECL *LentStreamReadProc)(LentStream *stream, void *dest, uint32_t count,
                                                  int32_t *delivered);
/* origin (low 16 bits): 0 from the start, 1 from the current position,
 * 2 from the end. Returns 0, or -1 on failure (a memory block cannot be
 * sought outside the bytes in hand). */
typedef int32_t(PELLUX_CDECL *LentStreamSeekProc)(LentStream *stream, int32_t origin, int32_t offset);
/* Writes the stream position; 0, or -1 for a null stream. */
typedef int32_t(PELLUX_CDECL *LentStreamTellProc)(LentStream *stream, int32_t *position);
/* -10 for request 4, -1 for any other request. */
typedef int32_t(PELLUX_CDECL *LentStreamQueryProc)(LentStream *stream, int32_t request);
/* The input procedures behind the stream, for the library's own use. */
typedef int32_t (*LentInputSeekProc)(int32_t offset, int32_t origin);
typedef int32_t (*LentInputReadProc)(void *buffer, int32_t count);

struct LentStream {
    LentStreamNoopProc noop;       /* slot 0 */
    LentStreamReadProc read;       /* slot 1 */
    void *unused2;                 /* slot 2, null */
    LentStreamSeekProc seek;       /* slot 3 */
    LentStreamTellProc tell;       /* slot 4 */
    LentStreamQueryProc query;     /* slot 5 */
    int32_t unused6to11[6];        /* slots 6 to 11, 0 */
    uint8_t *window;               /* slot 12: the bytes in hand */
    int32_t capacity;              /* slot 13: most bytes a refill reads into window */
    int32_t windowLen;             /* slot 14: valid bytes in window */
    int32_t windowPos;             /* slot 15: read position within window */
    int32_t windowOffset;          /* slot 16: input offset of window[0] */
    LentInputSeekProc inputSeek;   /* slot 17, null for a memory block */
    LentInputReadProc inputRead;   /* slot 18, null for a memory block */
};

/* The sibling's entry point, exported as "TarviProbe". Called with 13, the
 * stream, 0, and an identifier set to 0. 0xFFFF in the low 16 bits of the
 * result means no answer; any other value means *identifier is the answer. */
typedef int32_t(PELLUX_CDECL *TarviProbeProc)(int32_t constant13, LentStream *stream, int32_t zero,
                                              uint16_t *identifier);

/* ---- Answers with their basis and description (POSIX hosts) -----------
 *
 * PelluxIdentify answers exactly what PelluxFile and PelluxBlock answer and
 * says, in a structure the caller owns, which step decided and how strong
 * that evidence is. PelluxDescribe names an answer from the library's
 * table of every answer it can give. Neither keeps anything between calls:
 * every result is in the caller's structure, so calls from several threads
 * each get their own. On Windows the module keeps its four exports; the
 * types below are declared there too, the three calls are not. */

/* Which step decided (PelluxResult.basis). */
enum {
    PELLUX_BASIS_NONE = 0,        /* nothing recognised the input, or it could not be read */
    PELLUX_BASIS_HINT = 1,        /* the recogniser chosen by the hint */
    PELLUX_BASIS_PROBE_ORDER = 2, /* a recogniser at its place in the probe order */
    PELLUX_BASIS_COMPOUND = 3,    /* a well-known stream of a compound document */
    PELLUX_BASIS_SIBLING = 4,     /* the sibling library's identifier */
    PELLUX_BASIS_FOREIGN = 5      /* code 0: a modern format's signature kept the input from the recognisers */
};

/* How strong the deciding evidence is (PelluxResult.evidence). */
enum {
    PELLUX_EVIDENCE_NONE = 0,
    PELLUX_EVIDENCE_SIGNATURE = 1,  /* four or more fixed bytes at fixed places */
    PELLUX_EVIDENCE_STRUCTURE = 2,  /* header fields checked against each other or the input's length */
    PELLUX_EVIDENCE_STATISTICS = 3, /* counts and ratios over the header */
    PELLUX_EVIDENCE_WEAK = 4,       /* three fixed bytes or fewer alone */
    PELLUX_EVIDENCE_EXTERNAL = 5    /* the sibling library's answer, from tests of its own */
};

/* PelluxIdentify's and PelluxDescribe's result for arguments they cannot
 * take: a null or too small structure, or inputs that contradict each other
 * (see each call). Nothing is identified or described. */
#define PELLUX_ERR_ARGUMENT (-4)

#define PELLUX_BASIS_NAME_MAX 64

/* The structures below may grow at their ends in later releases. The
 * caller sets size to the size of the structure it was built with
 * (sizeof); the library accepts any size from the first release's
 * (PELLUX_RESULT_SIZE_V1, PELLUX_DESCRIPTION_SIZE_V1) on and writes no byte
 * past it, so a program built against this header keeps working with
 * later libraries, and one built against a later header with this one as
 * far as these fields go. */
typedef struct PelluxResult {
    uint32_t size;        /* set by the caller: sizeof(PelluxResult) */
    int32_t code;         /* the same as the function's result */
    uint32_t version;     /* the version index; 0 unless code > 0 */
    int32_t basis;        /* PELLUX_BASIS_* */
    int32_t evidence;     /* PELLUX_EVIDENCE_* */
    int32_t position;     /* 1-based place in the probe order for PELLUX_BASIS_PROBE_ORDER, else 0 */
    int32_t sibling;      /* the sibling's 16-bit identifier for PELLUX_BASIS_SIBLING, else 0 */
    /* The recogniser's name ("CheckPng"), the stream's name ("WordDocument"),
     * the foreign signature's name ("gzip"), "sibling", or "". */
    char basisName[PELLUX_BASIS_NAME_MAX];
    /* For PELLUX_BASIS_COMPOUND: what the stream's first bytes said, or "". */
    char refinement[PELLUX_BASIS_NAME_MAX];
} PelluxResult;

/* The size of PelluxResult as first released; never changes. */
#define PELLUX_RESULT_SIZE_V1 (offsetof(PelluxResult, refinement) + PELLUX_BASIS_NAME_MAX)

#if !defined(_WIN32)
/* Identifies the file at path (through procs when it is not null) or, when
 * path is null, the block of length bytes at bytes. Returns what PelluxFile
 * or PelluxBlock return for the same input and hint, and fills *result.
 * PELLUX_ERR_ARGUMENT, with nothing identified (and *result untouched),
 * when result is null or result->size is below PELLUX_RESULT_SIZE_V1, when
 * both path and bytes are given, when procs is given without path, or when
 * bytes is null with a length above 0. */
PELLUX_EXPORT int32_t PELLUX_CALL PelluxIdentify(const char *path, const FileIoProcs *procs, const void *bytes,
                                                 int32_t length, int32_t hint, PelluxResult *result);
#endif

typedef struct PelluxDescription {
    uint32_t size;               /* set by the caller: sizeof(PelluxDescription) */
    int32_t code;                /* the pair described */
    uint32_t version;
    int32_t sibling;             /* > 0: this row describes answers of that sibling identifier */
    int32_t exact;               /* 1: a row for the pair; 0: the code's row for any version stood in */
    int32_t catalogueId;         /* first ID of the catalogue entry, 0 for none */
    /* The strings below are the library's constant data; never freed. */
    const char *name;            /* what a person calls the format */
    const char *catalogueName;   /* the catalogue's name(s) for the pair, " / " between two; "" for none */
    const char *kind;            /* text, word-processing, spreadsheet, database, raster-image,
                                    vector-drawing, cad-drawing, presentation, archive, help, other */
    const char *mime;            /* a MIME type, application/octet-stream where none fits better */
    const char *extensions;      /* usual extensions, comma-separated, lower case; "" for none */
    const char *puid;            /* the main PRONOM identifier, "" for none */
    const char *otherPuids;      /* further PRONOM identifiers, comma-separated; "" for none */
} PelluxDescription;

/* The size of PelluxDescription as first released; never changes. */
#define PELLUX_DESCRIPTION_SIZE_V1 (offsetof(PelluxDescription, otherPuids) + sizeof(const char *))

#if !defined(_WIN32)
/* Describes an answer. Given its basis, a sibling's answer is described by
 * that identifier's own row where the table has one (1125: Word 97-2003,
 * not the Word 6/95 pair it maps to), and a compound stream's by the
 * stream's. A null basis (or one of PELLUX_BASIS_NONE) says the basis is
 * not known: a pair with several sources then gets a name that favours
 * none of them (49/1: "Microsoft Word 6.0/95 or 97-2003 document"). Returns 1 for a row of the pair, 0 when the
 * table has none (the description then names "unknown format"),
 * PELLUX_ERR_ARGUMENT for a null out or an out or basis whose size is
 * below its first release's. A code whose recogniser can leave an earlier
 * recogniser's version index in place gets, for an index without a row,
 * the code's row for any version: returned as 1 with exact = 0 and no
 * catalogue entry. */
PELLUX_EXPORT int32_t PELLUX_CALL PelluxDescribe(int32_t code, uint32_t version, const PelluxResult *basis,
                                                 PelluxDescription *out);

/* Row index of the answer table (0, 1, ...): 1 and *out filled, 0 past the
 * last row, or PELLUX_ERR_ARGUMENT for a null out or one whose size is below
 * its first release's. Lists every answer the library can give. */
PELLUX_EXPORT int32_t PELLUX_CALL PelluxAnswerRow(uint32_t index, PelluxDescription *out);
#endif

#if !defined(_WIN32)
/* The format catalogue. On Windows the catalogue is the module's string
 * table, read with the system's string loader; elsewhere this export serves
 * the same strings under the same IDs with the same contract: copies at most
 * size - 1 characters and a terminator into buffer, returns the number of
 * characters copied, 0 for an ID that is not in the catalogue (buffer then
 * holds an empty string) and 0 without writing when size is 0 or less.
 *
 * IDs 20 + 4k .. 23 + 4k (k = 0..138): display name, format code text
 * ("01", "103"), version index text ("0".."6", "0M", "0A", "0X"), flag "0".
 * IDs 5000 + 3k .. 5002 + 3k (k = 0..81): family name, the family's codes
 * as three-digit texts joined by commas ("006,007,048,707"), flag "0". */
PELLUX_EXPORT int32_t PELLUX_CALL PelluxLoadString(uint32_t id, char *buffer, int32_t size);

/* The version of the library that is loaded, "MAJOR.MINOR.PATCH": the
 * PELLUX_VERSION_STRING it was built with, which may be newer than the
 * headers a program was compiled against (same major version, same
 * SONAME). A static string; never null. */
PELLUX_EXPORT const char *PELLUX_CALL PelluxVersionString(void);
#endif

#ifdef __cplusplus
}
#endif

#endif
