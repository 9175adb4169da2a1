/* SPDX-License-Identifier: BSD-2-Clause */
// What a fuzz target tells the fuzzing sibling (fuzz_sibling.cpp, built as
// TARVI.DLL beside the targets) about the call in progress, and what the
// sibling reports back. The target exports one PelluxFuzzScene under the
// name "pelluxFuzzScene"; the sibling finds it with dlsym, so a real sibling
// put in its place simply never sees it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct PelluxFuzzScene {
    // Set by the target before each call.
    const std::uint8_t* script;  // the sibling's operations on the lent stream
    std::size_t scriptLength;
    const std::uint8_t* input;  // the bytes the stream stands for: the whole file, or the block
    std::size_t inputLength;
    // 1 when the input's reads and seeks behave like a file's (no injected
    // faults), so the stream must serve exactly input, position by position.
    int exact;
    int isBlock;  // 1 for PelluxBlock: the stream has no input procedures behind its window

    // Set by the sibling.
    int calls;                 // TarviProbe calls during this identification
    int answered;              // 1 when the status it returned means an answer
    std::uint16_t identifier;  // the identifier it answered
};

}  // extern "C"

// The name the sibling looks the scene up by.
#define PELLUX_FUZZ_SCENE_SYMBOL "pelluxFuzzScene"
