// Fuzz target: the profile store's INI reader, fed any file content through its in-memory entry (which
// reading a file uses too): the encoding check and conversion (legacy 8-bit code page, byte-order mark),
// the line splitting and the section parser. What it hands out
// must be valid UTF-8 in lines of at most kMaxLineBytes, and what it writes must read back as the same
// document.
#include "fuzz/FuzzSupport.h"
#include "profile/CIni_New.h"
#include "profile/Utf8Text.h"

namespace {

// A name only: nothing is read or written.
const std::string kPath = "client_profile.ini";

bool IsValidUtf8(const std::string& text) {
    return ToValidUtf8(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CIni_New document(kPath, fuzz_support::AsText(data, size));
    for (std::size_t i = 0; i < document.SectionCount(); ++i) {
        const CSectionData& section = document.Section(i);
        FUZZ_CHECK(IsValidUtf8(section.Name()));
        FUZZ_CHECK(section.Name().size() + 2 <= kMaxLineBytes);
        for (std::size_t k = 0; k < section.Count(); ++k) {
            FUZZ_CHECK(IsValidUtf8(section.Key(k)) && IsValidUtf8(section.Value(k)));
            FUZZ_CHECK(section.Key(k).find('=') == std::string::npos);
            FUZZ_CHECK(section.Key(k).size() + 1 + section.Value(k).size() <= kMaxLineBytes);
        }
    }

    std::string bytes = document.ToBytes();
    CIni_New reread(kPath, bytes);
    FUZZ_CHECK(reread.ToBytes() == bytes);
    return 0;
}
