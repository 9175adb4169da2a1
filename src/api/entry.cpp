// SPDX-License-Identifier: BSD-2-Clause
// The exported entry points: the whole life of one identification call.
#include <cstring>

#include "compound/compound.h"
#include "frame/basis.h"
#include "frame/context.h"
#include "frame/dispatcher.h"
#include "frame/header_guard.h"
#include "frame/input.h"
#include "external/external.h"
#include "pellux/pellux.h"
#include "platform/platform.h"

namespace plx {
namespace {

// Set while this thread is inside an identification. A caller's procedure
// that called the library again would overwrite the outer call's state (its
// header, context and basis, all this thread's one copy, and the pointer to
// its input record); such a call is refused before it touches any of it. A
// call from outside a procedure never finds the flag set.
PELLUX_QUICK_TLS thread_local bool inIdentification = false;

class IdentificationTurn {
public:
    IdentificationTurn() : refused_(inIdentification) { inIdentification = true; }
    ~IdentificationTurn() {
        if (!refused_) inIdentification = false;
    }
    IdentificationTurn(const IdentificationTurn&) = delete;
    IdentificationTurn& operator=(const IdentificationTurn&) = delete;
    bool refused() const { return refused_; }

private:
    bool refused_;
};

// Copies the caller's path into the source's; false when the path and its
// terminator do not fit (nothing past the copy is written).
bool CopyPath(const char* path, InputSource& source) {
    const void* end = std::memchr(path, '\0', kPathCapacity);
    if (end == nullptr) return false;
    // memchr found the terminator at or after path: the difference is not negative.
    const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - path);
    std::memcpy(source.path, path, length + 1);
    return true;
}

std::uint8_t* AllocateHeader(std::size_t capacity) {
    return static_cast<std::uint8_t*>(LocalAlloc(0, capacity));
}

void ReleaseHeader(std::size_t capacity) {
    UnpoisonHeader(recognitionContext.header, capacity);
    LocalFree(recognitionContext.header);
    recognitionContext.header = nullptr;
}

// A block of up to 4096 bytes gets 4098 bytes, a longer one its length
// plus 2 (the length's low 16 bits; blocks are at most 65535 bytes here).
std::size_t BlockCapacity(std::int32_t length) {
    const std::int32_t base = length <= kHeaderCapacity ? kHeaderCapacity : length;
    return static_cast<std::size_t>((static_cast<std::uint32_t>(base) & 0xFFFFu) + 2u);
}

// After the header is read: the compound document probe (files only), the
// recognisers, and when nothing matched the sibling, each reading the rest
// of the input through the record chosen when it opened.
std::int32_t Recognise(const InputProcedures& input, std::int32_t hint, std::uint32_t* outVersion) {
    const HeaderBuffer header{recognitionContext.header, recognitionContext.headerLen};
    std::int32_t code = 0;
    if (input.read != nullptr) code = ProbeCompoundDocument(header.bytes, header.length, input);
    if (code == 0) {
        ClearBasis();  // a stream matched by name whose first bytes said no
        code = RunRecognisers(hint);
    }
    if (code != 0) {
        *outVersion = recognitionContext.version;
        return code;
    }
    *outVersion = 0;
    const std::int32_t identifier = IdentifyExternally(header, input, &code, outVersion);
    if (identifier > 0) RecordSiblingBasis(identifier);
    return code;
}

std::int32_t IdentifyFile(const char* path, std::int32_t hint, std::uint32_t* outVersion,
                          const FileIoProcs* procs) {
    const IdentificationTurn turn;
    if (turn.refused()) return PELLUX_ERR_OPEN;  // nothing opened, nothing of the outer call touched
    recognitionContext.version = 0;
    recognitionContext.hinted = 0;
    ClearBasis();
    // The input's record lives in this frame for the call, some 4.6 KB.
    InputCall call;
    InputSource& source = call.source();
    if (!CopyPath(path, source)) return PELLUX_ERR_OPEN;

    constexpr std::size_t capacity = kHeaderCapacity;
    recognitionContext.header = AllocateHeader(capacity);
    if (recognitionContext.header == nullptr) return PELLUX_ERR_MEMORY;

    // The one place that tells the two kinds of file input apart.
    const InputProcedures& input = procs != nullptr ? kCallerInput : kFileInput;
    source.procs = procs;
    if (!input.open()) {
        ReleaseHeader(capacity);
        return PELLUX_ERR_OPEN;
    }
    recognitionContext.headerLen = input.readHeader(recognitionContext.header, kHeaderCapacity);
    if (recognitionContext.headerLen <= 0) {
        input.close();
        ReleaseHeader(capacity);
        return PELLUX_ERR_READ;
    }
    PoisonHeaderTail(recognitionContext.header, recognitionContext.headerLen, capacity);
    const std::int32_t code = Recognise(input, hint, outVersion);
    input.close();
    ReleaseHeader(capacity);
    return code;
}

std::int32_t IdentifyBlock(const void* bytes, std::int32_t length, std::int32_t hint,
                           std::uint32_t* outVersion) {
    const IdentificationTurn turn;
    if (turn.refused()) return PELLUX_ERR_MEMORY;  // this thread's header place is the outer call's
    recognitionContext.hinted = 0;
    recognitionContext.version = 0;
    ClearBasis();

    if (length < 0) length = 0;
    if (length > PELLUX_MAX_BLOCK) length = PELLUX_MAX_BLOCK;
    const std::size_t capacity = BlockCapacity(length);
    recognitionContext.header = AllocateHeader(capacity);
    if (recognitionContext.header == nullptr) return PELLUX_ERR_MEMORY;
    if (length > 0) std::memcpy(recognitionContext.header, bytes, static_cast<std::size_t>(length));
    recognitionContext.headerLen = length;
    PoisonHeaderTail(recognitionContext.header, length, capacity);

    const std::int32_t code = Recognise(kBlockInput, hint, outVersion);
    ReleaseHeader(capacity);
    return code;
}

}  // namespace
}  // namespace plx

// ---- Calls in parallel -------------------------------------------------------
// A call's state (the recognition context and the basis, its thread's own;
// the input record, in the call's frame; the compound probe's buffers, a
// set claimed for the probe) is nobody else's, so the exports take no lock:
// calls on different threads run at the same time, and each answers what it
// would answer alone. The few process-wide steps (the identifier map's first
// sort, the claim of a set of the probe's large buffers) lock for that step
// alone.

extern "C" {

PELLUX_EXPORT std::int32_t PELLUX_CALL PelluxFile(const char* path, std::int32_t hint, std::uint32_t* outVersion,
                                                  const FileIoProcs* procs) {
    return plx::IdentifyFile(path, hint, outVersion, procs);
}

PELLUX_EXPORT std::int32_t PELLUX_CALL pellux(const char* path, std::int32_t hint, std::uint32_t* outVersion) {
    return plx::IdentifyFile(path, hint, outVersion, nullptr);
}

PELLUX_EXPORT std::int32_t PELLUX_CALL PelluxBlock(const void* bytes, std::int32_t length, std::int32_t hint,
                                                   std::uint32_t* outVersion) {
    return plx::IdentifyBlock(bytes, length, hint, outVersion);
}

PELLUX_EXPORT std::int32_t PELLUX_CALL WEP(std::int32_t /*unused*/) { return 1; }

}  // extern "C"

// ---- The call that reports its basis (POSIX hosts) -------------------------
#if !defined(_WIN32)
namespace plx {
namespace {

static_assert(static_cast<std::int32_t>(BasisKind::Hint) == PELLUX_BASIS_HINT &&
              static_cast<std::int32_t>(BasisKind::ProbeOrder) == PELLUX_BASIS_PROBE_ORDER &&
              static_cast<std::int32_t>(BasisKind::Compound) == PELLUX_BASIS_COMPOUND &&
              static_cast<std::int32_t>(BasisKind::Sibling) == PELLUX_BASIS_SIBLING &&
              static_cast<std::int32_t>(BasisKind::Foreign) == PELLUX_BASIS_FOREIGN);
static_assert(static_cast<std::int32_t>(Evidence::Signature) == PELLUX_EVIDENCE_SIGNATURE &&
              static_cast<std::int32_t>(Evidence::Structure) == PELLUX_EVIDENCE_STRUCTURE &&
              static_cast<std::int32_t>(Evidence::Statistics) == PELLUX_EVIDENCE_STATISTICS &&
              static_cast<std::int32_t>(Evidence::Weak) == PELLUX_EVIDENCE_WEAK &&
              static_cast<std::int32_t>(Evidence::External) == PELLUX_EVIDENCE_EXTERNAL);

void CopyName(char (&to)[PELLUX_BASIS_NAME_MAX], const char* from) {
    const std::size_t length = std::strlen(from);
    const std::size_t kept = length < PELLUX_BASIS_NAME_MAX - 1 ? length : PELLUX_BASIS_NAME_MAX - 1;
    std::memcpy(to, from, kept);
    to[kept] = '\0';
}

// The basis of the call that just ended, for the caller; failures have none.
// The first release's layout is frozen: later fields go after refinement.
static_assert(PELLUX_RESULT_SIZE_V1 == 7 * sizeof(std::int32_t) + 2 * PELLUX_BASIS_NAME_MAX);

void FillResult(std::int32_t code, std::uint32_t version, PelluxResult* result) {
    PelluxResult full{};
    full.code = code;
    full.version = code > 0 ? version : 0;
    // An unrecognised input keeps the basis of the foreign signature that
    // kept it from the recognisers, or of the sibling identifier that maps
    // to no format code.
    if (code > 0 || (code == 0 && (callBasis.kind == BasisKind::Foreign || callBasis.kind == BasisKind::Sibling))) {
        full.basis = static_cast<std::int32_t>(callBasis.kind);
        full.evidence = static_cast<std::int32_t>(callBasis.evidence);
        full.position = callBasis.position;
        full.sibling = callBasis.sibling;
        CopyName(full.basisName, callBasis.name);
        CopyName(full.refinement, callBasis.refinement);
    }
    // The caller's structure may be an earlier, shorter one or a later,
    // longer one: no byte past either end is written, and size stays the
    // caller's.
    full.size = result->size;
    std::memcpy(result, &full, result->size < sizeof full ? result->size : sizeof full);
}

}  // namespace
}  // namespace plx

extern "C" PELLUX_EXPORT std::int32_t PELLUX_CALL PelluxIdentify(const char* path, const FileIoProcs* procs,
                                                                const void* bytes, std::int32_t length,
                                                                std::int32_t hint, PelluxResult* result) {
    if (result == nullptr || result->size < PELLUX_RESULT_SIZE_V1) return PELLUX_ERR_ARGUMENT;
    // One input, named one way: a path (with or without procs) or a block.
    if ((path != nullptr && bytes != nullptr) || (procs != nullptr && path == nullptr) ||
        (path == nullptr && bytes == nullptr && length > 0)) {
        return PELLUX_ERR_ARGUMENT;
    }
    std::uint32_t version = 0;
    const std::int32_t code = path != nullptr ? plx::IdentifyFile(path, hint, &version, procs)
                                              : plx::IdentifyBlock(bytes, bytes != nullptr ? length : 0, hint, &version);
    plx::FillResult(code, version, result);
    return code;
}
#endif
// ---- end of the call that reports its basis ---------------------------------
