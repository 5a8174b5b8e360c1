// settings: storage and defaults of the SET options.
#include "core/settings.h"

namespace qb {

namespace {
// Default of each ON/OFF flag, in option-number order.
constexpr std::uint8_t kFlagDefaults[kSetFlagCount] = {
    0, 1, 0, 0, 0, 0, 0, 1, 0, 0,   // ALTERNATE .. DELETED
    0, 0, 0, 1, 0, 0, 0, 1, 1, 1,   // DELIMITERS .. INTENSITY
    1, 0, 1, 1, 0, 1, 0, 0, 0, 1,   // MENUS .. KEYS
    0,                              // PRODUCTION
};

Settings makeDefaults() {
    Settings s{};
    for (int i = 0; i < kSetFlagCount; ++i) s.flags[i] = kFlagDefaults[i];
    s.decimals = 2;
    s.colourStandard = 0x07;
    s.colourEnhanced = 0x70;
    s.colourBorder = 0x07;
    s.pasteDelay = 10;
    s.progBuffers = 4096;
    s.fileBuffers = 4096;
    return s;
}

Settings g_settings = makeDefaults();
}  // namespace

Settings& settings() { return g_settings; }
void resetSettings() { g_settings = makeDefaults(); }

}  // namespace qb
