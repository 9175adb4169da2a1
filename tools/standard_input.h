// Standard input held whole, so that the library can seek in it as in a
// file: in memory up to a bound, beyond it in a temporary file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace plx::cli {

class HeldInput {
public:
    HeldInput() = default;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;
    ~HeldInput();

    // Reads standard input to its end (or to the 31-bit offsets the
    // library reaches). False with *error set (an errno value) when it
    // cannot be read or held, or a stop signal came.
    bool ReadAll(int* error);

    // The FileIoProcs contract over the held bytes.
    void Rewind() { position_ = 0; }
    std::int32_t Read(void* buffer, std::int32_t count);
    std::int32_t Seek(std::int32_t offset, std::int32_t origin);

private:
    bool Spill(int* error);

    std::vector<unsigned char> memory_;
    std::FILE* spill_ = nullptr;  // holds every byte once memory_ would pass the bound
    std::int64_t size_ = 0;
    bool cut_ = false;  // more bytes followed than a 31-bit offset reaches
    std::int64_t position_ = 0;
};

}  // namespace plx::cli
