// Fuzz target: the 8-bit INI reader of the summary cache (SUMMARY.TXT, LAST_VISIT.TXT), fed any file.
// Besides not failing, what it saves must read back as the same document: a summary is loaded and
// rewritten at every write-out, so a file that changes on each round would drift.
#include "fuzz/FuzzSupport.h"
#include "service/CProfileReader.h"

using VexNamespace::CProfileReader;
using VexNamespace::S_OK;

namespace {

// Loads the file, marks one key as changed (so there is something to save) and returns the text a save
// would write.
std::string LoadAndFormat(const std::string& path) {
    CProfileReader reader;
    FUZZ_CHECK(reader.Load(path) == S_OK);
    FUZZ_CHECK(reader.GetFileName() == path);
    FUZZ_CHECK(reader.TakeSnapshot().fileName.empty());  // nothing unsaved right after reading
    reader.UpdateString("COUNT", "fuzz", [](std::string&) { return true; });
    CProfileReader::Snapshot snapshot = reader.TakeSnapshot();
    FUZZ_CHECK(snapshot.fileName == path);
    return snapshot.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_support::WriteScratchFile("SUMMARY.TXT", fuzz_support::AsText(data, size));
    std::string first = LoadAndFormat(path);
    fuzz_support::WriteScratchFile("SUMMARY.TXT", first);
    FUZZ_CHECK(LoadAndFormat(path) == first);
    return 0;
}
