// Test helper: runs a callable under a catch frame and reports what it raised.
#pragma once
#include <string>

#include "core/errors.h"

namespace qb::test {

struct Caught {
    int code = -1;     // -1: nothing was raised
    std::string text;  // empty when the error had no text
    bool hadText = false;
};

template <class F>
Caught catchRaised(F&& work) {
    Caught out;
    CatchFrame frame;
    try {
        work();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        out.code = frame.code();
        out.hadText = frame.text() != nullptr;
        if (out.hadText) out.text = frame.text();
    }
    return out;
}

}  // namespace qb::test
