#include "frame/input.h"

namespace plx {

InputSource inputSource{};

std::int32_t FileRead(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    return static_cast<std::int32_t>(_lread(inputSource.fileHandle, buffer, static_cast<std::uint32_t>(count)));
}

std::int32_t FileSeekTo(std::int32_t offset) {
    return _llseek(inputSource.fileHandle, offset, 0);
}

std::int32_t FileSeek(std::int32_t offset, std::int32_t origin) {
    return _llseek(inputSource.fileHandle, offset, origin);
}

std::int32_t ProcsRead(void* buffer, std::int32_t count) {
    const FileIoProcs* procs = inputSource.procs;
    if (procs == nullptr || procs->read == nullptr) return -1;
    return procs->read(inputSource.callerHandle, buffer, count);
}

// A table without a seek procedure cannot move: every seek fails.
std::int32_t ProcsSeekTo(std::int32_t offset) {
    return ProcsSeek(offset, 0);
}

std::int32_t ProcsSeek(std::int32_t offset, std::int32_t origin) {
    const FileIoProcs* procs = inputSource.procs;
    if (procs == nullptr || procs->seek == nullptr) return -1;
    return procs->seek(inputSource.callerHandle, offset, origin);
}

}  // namespace plx
