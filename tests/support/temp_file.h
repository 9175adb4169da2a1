/* SPDX-License-Identifier: BSD-2-Clause */
// A file on disk for tests of the path entry points, removed with the
// object.
//
//   TempFile file(Bytes("short text"));
//   PelluxFile(file.path(), 0, &version, nullptr);
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/bytes.h"

namespace plx::test {

class TempFile {
public:
    explicit TempFile(const Bytes& contents) {
        char name[] = "/tmp/pellux-test-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path_ = name;
        if (contents.size() > 0) {
            EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        }
        close(fd);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace plx::test
