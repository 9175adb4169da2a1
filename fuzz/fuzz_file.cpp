// SPDX-License-Identifier: BSD-2-Clause
// PelluxFile (and pellux) on an arbitrary file, read through a FileIoProcs
// table that serves it from memory and misbehaves as the input says, so
// that the compound document probe and the lent stream see arbitrary
// sectors, short reads, lying counts and failing seeks; or through the
// library's own file access, on a memory file named by path.
//
// Input, after the three hint bytes (fuzz_checks.h):
//   mode         bits 0-1: 0 PelluxFile with procedures, 1 PelluxFile by
//                path, 2 pellux by path, 3 PelluxBlock over the file's bytes;
//                bits 2-5: slots open, read, close, seek left null; bits 6-7:
//                a path of 4, 299, 300 or 4000 bytes
//   read         bits 0-2: how reads misbehave (ReadFault), bits 3-7: how
//                many reads are served faithfully first
//   readAmount   the fault's amount
//   seek         bits 0-2: how seeks misbehave (SeekFault), bits 3-7: how
//                many seeks are served faithfully first
//   seekAmount   the fault's amount
//   scriptLength then that many bytes: what the sibling does with the stream
//   the file
//
// The sibling: this target is built into a directory of its own with the
// fuzzing sibling (fuzz_sibling.cpp) beside it as TARVI.DLL, which runs the
// script on the lent stream and checks every answer it gets against the
// file. scripts/fuzz.sh also runs this same target from a second directory
// with the real sibling library beside it, once the build makes one
// (TARVI.DLL at the top of the build tree); the real sibling never reads
// the script, and the checks below that need the fuzzing sibling's report
// are skipped.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "external/external.h"
#include "fuzz_checks.h"
#include "fuzz_scene.h"
#include "pellux/pellux.h"

extern "C" __attribute__((visibility("default"))) PelluxFuzzScene pelluxFuzzScene{};

namespace {

using plx::fuzz::Answer;

constexpr std::size_t kControlBytes = 6;  // mode .. scriptLength
constexpr std::int32_t kHandle = 5;

enum class Input { kProcs, kPath, kPelluxPath, kBlock };

enum ReadFault : std::uint8_t {
    kReadFaithful,
    kReadShort,        // deliver at most amount + 1 bytes
    kReadOverReport,   // deliver what is there, report amount + 1 more
    kReadNegative,     // report -(amount + 1)
    kReadFailed,       // report -1
    kReadNothing,      // report 0
    kReadClaimsAll,    // deliver nothing, report the count asked
    kReadAnyNumber,    // deliver what is there, report amount
};

enum SeekFault : std::uint8_t {
    kSeekFaithful,
    kSeekFailed,           // -1, the position stays
    kSeekLiesHigh,         // moves, but reports 0x7FFFFFFF - amount
    kSeekOtherNegative,    // moves, reports -(amount + 2)
    kSeekIgnoresOffset,    // goes to amount * 64 whatever was asked, and says so
    kSeekFailsFromEnd,     // origin 2 fails
    kSeekReportsOld,       // moves, reports the position it left
    kSeekFaithfulToo,
};

struct Scenario {
    std::int32_t hint;
    Input input;
    bool nullOpen, nullRead, nullClose, nullSeek;
    std::size_t pathLength;  // characters, the terminator not counted
    ReadFault readFault;
    std::uint32_t faithfulReads;
    std::uint8_t readAmount;
    SeekFault seekFault;
    std::uint32_t faithfulSeeks;
    std::uint8_t seekAmount;
    const std::uint8_t* script;
    std::size_t scriptLength;
    const std::uint8_t* file;
    std::size_t fileLength;

    bool Exact() const {
        const bool faithfulReading = readFault == kReadFaithful || readFault == kReadShort;
        const bool faithfulSeeking = seekFault == kSeekFaithful || seekFault == kSeekFaithfulToo;
        return input != Input::kProcs || (faithfulReading && faithfulSeeking && !nullSeek);
    }
};

constexpr std::size_t kPathLengths[] = {4, 299, 300, 4000};

bool Parse(const std::uint8_t* data, std::size_t size, Scenario* s) {
    if (size < plx::fuzz::kHintBytes + kControlBytes) return false;
    s->hint = plx::fuzz::HintFrom(data);
    const std::uint8_t* c = data + plx::fuzz::kHintBytes;
    s->input = static_cast<Input>(c[0] & 3);
    s->nullOpen = (c[0] & 0x04) != 0;
    s->nullRead = (c[0] & 0x08) != 0;
    s->nullClose = (c[0] & 0x10) != 0;
    s->nullSeek = (c[0] & 0x20) != 0;
    s->pathLength = kPathLengths[c[0] >> 6];
    s->readFault = static_cast<ReadFault>(c[1] & 7);
    s->faithfulReads = c[1] >> 3;
    s->readAmount = c[2];
    s->seekFault = static_cast<SeekFault>(c[3] & 7);
    s->faithfulSeeks = c[3] >> 3;
    s->seekAmount = c[4];
    const std::size_t rest = size - plx::fuzz::kHintBytes - kControlBytes;
    s->scriptLength = c[5] < rest ? c[5] : rest;
    s->script = c + kControlBytes;
    s->file = s->script + s->scriptLength;
    s->fileLength = rest - s->scriptLength;
    return true;
}

// ---------------------------------------------------------------------------
// The host's procedures over the file in memory. They check that the library
// keeps to the handle's life: nothing before open or after close, only the
// handle open gave, close at most once.

struct HostFile {
    static inline const Scenario* scenario = nullptr;
    static inline std::int64_t position = 0;
    static inline int opens = 0, closes = 0;
    static inline std::uint32_t reads = 0, seeks = 0;
    static inline std::int32_t firstReadResult = 0;

    static void Reset(const Scenario* s) {
        scenario = s;
        position = 0;
        opens = closes = 0;
        reads = seeks = 0;
        firstReadResult = 0;
    }
    static void ExpectOpen(std::int32_t handle) {
        PELLUX_FUZZ_CHECK(opens == 1 && closes == 0, "input used while not open", opens, closes);
        PELLUX_FUZZ_CHECK(handle == kHandle, "input used with a handle open did not give", handle, kHandle);
    }

    static std::int32_t PELLUX_CALL Open(char* path, std::int32_t a, std::int32_t b) {
        PELLUX_FUZZ_CHECK(opens == 0, "opened twice", opens, 0);
        PELLUX_FUZZ_CHECK(a == 1 && b == 1, "open's arguments", a, b);
        PELLUX_FUZZ_CHECK(std::strlen(path) == scenario->pathLength, "path copied wrongly",
                          std::strlen(path), scenario->pathLength);
        ++opens;
        position = 0;
        return kHandle;
    }

    static std::int32_t PELLUX_CALL Read(std::int32_t handle, void* buffer, std::int32_t count) {
        ExpectOpen(handle);
        const bool first = reads == 0;
        const std::int32_t result = Serve(buffer, count);
        if (first) firstReadResult = result;
        return result;
    }

    static std::int32_t Serve(void* buffer, std::int32_t count) {
        const Scenario& s = *scenario;
        const bool faulty = reads++ >= s.faithfulReads;
        const ReadFault fault = faulty ? s.readFault : kReadFaithful;
        if (count <= 0) return 0;
        if (fault == kReadNegative) return -(s.readAmount + 1);
        if (fault == kReadFailed) return -1;
        if (fault == kReadNothing) return 0;
        if (fault == kReadClaimsAll) return count;
        std::int64_t n = 0;
        if (position >= 0 && position < static_cast<std::int64_t>(s.fileLength)) {
            n = static_cast<std::int64_t>(s.fileLength) - position;
        }
        if (n > count) n = count;
        if (fault == kReadShort && n > s.readAmount + 1) n = s.readAmount + 1;
        // Writes all it delivers: a count larger than the library's buffer
        // shows up here as an overflow.
        if (n > 0) std::memcpy(buffer, s.file + position, static_cast<std::size_t>(n));
        position += n;
        if (fault == kReadOverReport) return static_cast<std::int32_t>(n + s.readAmount + 1);
        if (fault == kReadAnyNumber) return s.readAmount;
        return static_cast<std::int32_t>(n);
    }

    static std::int32_t PELLUX_CALL Close(std::int32_t handle) {
        ExpectOpen(handle);
        ++closes;
        return 0;
    }

    // A file's seek: origin 0, 1 or 2; a target from 0 to 0x7FFFFFFF, past
    // the end included; anything else fails and the position stays.
    static std::int32_t PELLUX_CALL Seek(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
        ExpectOpen(handle);
        const Scenario& s = *scenario;
        const bool faulty = seeks++ >= s.faithfulSeeks;
        const SeekFault fault = faulty ? s.seekFault : kSeekFaithful;
        if (fault == kSeekFailed) return -1;
        if (fault == kSeekFailsFromEnd && origin == 2) return -1;
        if (fault == kSeekIgnoresOffset) {
            position = std::int64_t{s.seekAmount} * 64;
            return static_cast<std::int32_t>(position);
        }
        std::int64_t target = offset;
        if (origin == 1) target += position;
        if (origin == 2) target += static_cast<std::int64_t>(s.fileLength);
        if (origin < 0 || origin > 2 || target < 0 || target > INT32_MAX) return -1;
        const std::int64_t left = position;
        position = target;
        if (fault == kSeekLiesHigh) return INT32_MAX - s.seekAmount;
        if (fault == kSeekOtherNegative) return -(s.seekAmount + 2);
        if (fault == kSeekReportsOld) return static_cast<std::int32_t>(left);
        return static_cast<std::int32_t>(target);
    }
};

// ---------------------------------------------------------------------------
// A file the library opens itself: a memory file, named through /proc.

class NamedMemoryFile {
public:
    NamedMemoryFile() : fd_(memfd_create("pellux-fuzz", MFD_CLOEXEC)) {
        if (fd_ < 0) plx::fuzz::Fail("memfd_create");
        name_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    // The name, padded with "./" to length characters.
    std::string Name(std::size_t length) const {
        std::string name = name_;
        const std::size_t slash = name.rfind('/');
        while (name.size() + 2 <= length) name.insert(slash + 1, "./");
        if (name.size() < length) name.insert(slash + 1, "/");
        return name;
    }
    void Fill(const std::uint8_t* bytes, std::size_t length) const {
        if (ftruncate(fd_, 0) != 0) plx::fuzz::Fail("ftruncate");
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = pwrite(fd_, bytes + done, length - done, static_cast<off_t>(done));
            if (n <= 0) plx::fuzz::Fail("pwrite");
            done += static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
    std::string name_;
};

// ---------------------------------------------------------------------------

Answer Identify(const Scenario& s, const NamedMemoryFile& named) {
    std::uint32_t version = plx::fuzz::kUntouched;
    pelluxFuzzScene.script = s.script;
    pelluxFuzzScene.scriptLength = s.scriptLength;
    pelluxFuzzScene.input = s.file;
    pelluxFuzzScene.inputLength = s.fileLength;
    pelluxFuzzScene.exact = s.Exact() ? 1 : 0;
    pelluxFuzzScene.isBlock = s.input == Input::kBlock ? 1 : 0;
    pelluxFuzzScene.calls = 0;
    pelluxFuzzScene.answered = 0;
    pelluxFuzzScene.identifier = 0;

    const plx::fuzz::ResourceCheck resources;
    std::int32_t code = 0;
    switch (s.input) {
        case Input::kProcs: {
            FileIoProcs procs{HostFile::Open, HostFile::Read, nullptr, HostFile::Close, HostFile::Seek};
            if (s.nullOpen) procs.open = nullptr;
            if (s.nullRead) procs.read = nullptr;
            if (s.nullClose) procs.close = nullptr;
            if (s.nullSeek) procs.seek = nullptr;
            HostFile::Reset(&s);
            const std::string path(s.pathLength, 'p');
            code = PelluxFile(path.c_str(), s.hint, &version, &procs);
            // The library closes what it opened, once, when it can.
            const int expectedCloses = HostFile::opens == 1 && !s.nullClose ? 1 : 0;
            PELLUX_FUZZ_CHECK(HostFile::closes == expectedCloses, "input not closed once", HostFile::closes,
                              expectedCloses);
            if (s.pathLength + 1 > PELLUX_MAX_PATH) {
                PELLUX_FUZZ_CHECK(code == PELLUX_ERR_OPEN && HostFile::opens == 0, "a long path was opened", code,
                                  HostFile::opens);
            } else if (s.nullOpen) {
                PELLUX_FUZZ_CHECK(code == PELLUX_ERR_OPEN, "no open procedure, yet not -1", code, 0);
            } else if (s.nullRead || HostFile::firstReadResult <= 0) {
                PELLUX_FUZZ_CHECK(code == PELLUX_ERR_READ, "nothing read, yet not -2", code, 0);
            } else {
                PELLUX_FUZZ_CHECK(code >= 0, "read, yet a failure", code, HostFile::firstReadResult);
            }
            break;
        }
        case Input::kPath:
        case Input::kPelluxPath: {
            named.Fill(s.file, s.fileLength);
            const std::string path = named.Name(s.pathLength);
            code = s.input == Input::kPath ? PelluxFile(path.c_str(), s.hint, &version, nullptr)
                                           : pellux(path.c_str(), s.hint, &version);
            if (s.pathLength + 1 > PELLUX_MAX_PATH) {
                PELLUX_FUZZ_CHECK(code == PELLUX_ERR_OPEN, "a long path was opened", code, 0);
            } else if (s.fileLength == 0) {
                PELLUX_FUZZ_CHECK(code == PELLUX_ERR_READ, "an empty file, yet not -2", code, 0);
            } else {
                PELLUX_FUZZ_CHECK(code >= 0, "a readable file, yet a failure", code, 0);
            }
            break;
        }
        case Input::kBlock:
            code = PelluxBlock(s.file, static_cast<std::int32_t>(s.fileLength), s.hint, &version);
            break;
    }
    resources.ExpectBalanced();
    const Answer answer{code, version};
    plx::fuzz::CheckAnswer(answer);

    // What the fuzzing sibling answered decides the result through the
    // identifier map.
    PELLUX_FUZZ_CHECK(pelluxFuzzScene.calls <= 1, "the sibling was asked twice", pelluxFuzzScene.calls, 0);
    if (pelluxFuzzScene.calls == 1) {
        Answer mapped{0, 0};
        if (pelluxFuzzScene.answered != 0 && pelluxFuzzScene.identifier > 0) {
            plx::MapIdentifier(pelluxFuzzScene.identifier, &mapped.code, &mapped.version);
        }
        PELLUX_FUZZ_CHECK(answer == mapped, "the sibling's answer was not mapped", answer.code, mapped.code);
    }
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const NamedMemoryFile named;
    Scenario s{};
    if (!Parse(data, size, &s)) return 0;
    const Answer first = Identify(s, named);
    const Answer second = Identify(s, named);
    PELLUX_FUZZ_CHECK(first == second, "the same call twice answered differently", first.code, second.code);
    // By path, reads of the bytes the call read first are served from its
    // header buffer; through procedures that serve the file faithfully,
    // every read goes to the file. Both ways must answer alike.
    if (s.input == Input::kPath && s.pathLength + 1 <= PELLUX_MAX_PATH && s.fileLength > 0) {
        Scenario faithful = s;
        faithful.input = Input::kProcs;
        faithful.readFault = kReadFaithful;
        faithful.seekFault = kSeekFaithful;
        faithful.nullOpen = faithful.nullRead = faithful.nullClose = faithful.nullSeek = false;
        const Answer byProcs = Identify(faithful, named);
        PELLUX_FUZZ_CHECK(first == byProcs, "by path and through faithful procedures the answers differ", first.code,
                          byProcs.code);
    }
    return 0;
}
