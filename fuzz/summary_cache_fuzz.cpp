// Fuzz target: the 8-bit INI reader of the summary cache (SUMMARY.TXT, LAST_VISIT.TXT), fed any file
// content (through the reader's in-memory entry, which its file loading uses too). Besides not failing,
// what it saves must read back as the same document: a summary is loaded and rewritten at every
// write-out, so a file that changes on each round would drift.
#include "fuzz/FuzzSupport.h"
#include "service/CProfileReader.h"

using VexNamespace::CProfileReader;
using VexNamespace::S_OK;

namespace {

// A name only: nothing is read or written.
const std::string kFileName = "SUMMARY.TXT";

// Takes `text` as the file's content, marks one key as changed (so there is something to save) and
// returns the text a save would write.
std::string LoadAndFormat(std::string_view text) {
    CProfileReader reader;
    FUZZ_CHECK(reader.LoadText(kFileName, text) == S_OK);
    FUZZ_CHECK(reader.GetFileName() == kFileName);
    FUZZ_CHECK(reader.TakeSnapshot().fileName.empty());  // nothing unsaved right after reading
    reader.UpdateString("COUNT", "fuzz", [](std::string&) { return true; });
    CProfileReader::Snapshot snapshot = reader.TakeSnapshot();
    FUZZ_CHECK(snapshot.fileName == kFileName);
    return snapshot.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string first = LoadAndFormat(fuzz_support::AsText(data, size));
    FUZZ_CHECK(LoadAndFormat(first) == first);
    return 0;
}
