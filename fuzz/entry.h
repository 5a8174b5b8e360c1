// entry: the one function every fuzz target defines, called with each input
// by the fuzzer's main or by replay_main.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
