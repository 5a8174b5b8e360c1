// settings: storage and defaults of the SET options.
#include "core/settings.h"

namespace qb {

namespace {
Settings makeDefaults() {
    Settings s{};
    for (int i = 0; i < kSetFlagCount; ++i) s.flags[i] = kSetFlagRows[i].on ? 1 : 0;
    s.decimals = 2;
    s.colourStandard = 0x07;
    s.colourEnhanced = 0x70;
    s.colourBorder = 0x07;
    s.pasteDelay = 10;
    s.progBuffers = 4096;
    s.fileBuffers = 4096;
    return s;
}

}  // namespace

Settings detail::g_settings = makeDefaults();

void resetSettings() { detail::g_settings = makeDefaults(); }

}  // namespace qb
