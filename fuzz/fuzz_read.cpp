// fuzz_read: the line editor and READ on arbitrary key sequences.
//
// A small form -- a Character GET with a picture chosen by the first input
// byte, a Numeric GET with a VALID condition, a Date and a Logical GET --
// is READ with the input's keys, then ACCEPT, INPUT and WAIT take what is
// left; the form is read again until the keys run out.
#include <string>

#include "fuzz/entry.h"
#include "fuzz/harness.h"

namespace {

const char* const kPictures[] = {
    "",
    "PICTURE \"@!\"",
    "PICTURE \"XXXXX\"",
    "PICTURE \"@S5\"",
    "PICTURE \"!!AA99\"",
    "PICTURE \"@R (999) 999\"",
    "PICTURE \"@A\"",
    "PICTURE \"@S3 !X9\"",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return -1;
    const char* picture = kPictures[data[0] % (sizeof kPictures / sizeof kPictures[0])];
    std::string form = std::string(
                           "name = \"Quill      \"\n"
                           "amt = 12.50\n"
                           "day = CTOD(\"03/23/26\")\n"
                           "ok = .T.\n"
                           "@ 2, 2 SAY \"Name\" GET name ") +
                       picture +
                       "\n"
                       "@ 3, 2 SAY \"Amount\" GET amt PICTURE \"9999.99\" VALID amt >= 0\n"
                       "@ 4, 2 GET day\n"
                       "@ 5, 2 GET ok\n";
    std::string rounds;
    for (int i = 0; i < 8; ++i)
        rounds +=
            "READ\nACCEPT \"Text\" TO t\nINPUT \"Expr\" TO v\nWAIT TO w\n"
            "@ 2, 2 GET name\n@ 3, 2 GET amt\n@ 4, 2 GET day\n@ 5, 2 GET ok\n";
    qbfuzz::runInput(reinterpret_cast<const char*>(data) + 1, size - 1,
                     [&] { qbfuzz::runLines(form + rounds, true); });
    return 0;
}
