// fuzz_keydecode: the terminal key decoder on arbitrary bytes.
//
// The first byte picks the options (UTF-8, Esc as Alt, a few extra key
// strings as terminfo would give, complete or not); the rest is decoded key
// by key.  Checked: a result never claims more bytes than there are, and
// with `complete` every call consumes at least one byte.
#include <cstdio>
#include <cstdlib>

#include "fuzz/entry.h"
#include "platform/keydecode.h"

namespace {

const qb::KeyString kExtra[] = {
    {"\x1b[11~", 0x13B, 0x003B},
    {"\x1bOP", 0x13B, 0x003B},
    {"\x1b[[A", 0x13B, 0x003B},
    {"\x7f", 8, 0x000E},
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_keydecode: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    qb::DecodeOptions opts;
    opts.utf8 = data[0] & 1;
    opts.escAlt = data[0] & 2;
    if (data[0] & 4) {
        opts.extra = kExtra;
        opts.extraCount = static_cast<int>(sizeof kExtra / sizeof kExtra[0]);
    }
    bool complete = (data[0] & 8) == 0;
    const unsigned char* p = data + 1;
    std::size_t n = size - 1;
    while (n > 0) {
        qb::DecodedKey k = qb::decodeKey(p, n, complete, opts);
        if (k.used < 0 || static_cast<std::size_t>(k.used) > n) fail("used more bytes than given");
        if (k.used == 0) {
            if (complete) fail("a complete input consumed nothing");
            // More bytes might come: decode the rest as complete, as the
            // key source does when the Esc timeout passes.
            complete = true;
            continue;
        }
        p += k.used;
        n -= static_cast<std::size_t>(k.used);
    }
    return 0;
}
