// Files a user or a mod may supply - fonts, PNG and JPEG pictures, Ogg and WAV
// sounds, glTF models - decoded from anywhere: refused or read, never a crash,
// an unbounded allocation or a hang.

#include "FuzzSupport.h"
#include "MediaInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzz_support::runtime();
    static const std::filesystem::path scratch = fuzz_support::freshScratch("media");
    fuzz_support::decodeMediaInput(data, size, scratch);
    return 0;
}
