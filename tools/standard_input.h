/* SPDX-License-Identifier: BSD-2-Clause */
// Standard input held whole, so that the library can seek in it as in a
// file: in memory up to a bound, beyond it in a temporary file.
#pragma once

#include <cstdint>
#include <string>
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
    // cannot be read or a stop signal came. When the temporary file cannot
    // be made or written, the bytes held so far stand for the input and
    // warning() says so.
    bool ReadAll(int* error);
    // Empty, or why only the first bytes of the input are held.
    const std::string& warning() const { return warning_; }

    // The FileIoProcs contract over the held bytes.
    void Rewind() { position_ = 0; }
    std::int32_t Read(void* buffer, std::int32_t count);
    std::int32_t Seek(std::int32_t offset, std::int32_t origin);

private:
    bool Spill();
    bool Keep(const unsigned char* bytes, std::size_t count);
    void Cut(const char* what, const std::string& directory, int error);

    std::vector<unsigned char> memory_;
    std::int32_t spill_ = -1;  // holds every byte once memory_ would pass the bound
    std::string spillDirectory_;
    std::int64_t size_ = 0;
    bool cut_ = false;  // more bytes followed than are held
    std::int64_t position_ = 0;
    std::string warning_;
};

}  // namespace plx::cli
