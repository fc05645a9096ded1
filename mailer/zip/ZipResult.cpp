/*
 * Keeps the last result stored by any writer operation in one process-wide atomic and turns result
 * codes into fixed English texts. ZipStoreResult records a code and hands it back, so a caller can
 * store and return in one expression, and ZipLastResult reads it. ZipResultText resolves ZR_RECENT
 * to the stored code before the lookup, then copies the text into the caller's buffer.
 */
#include "mailer/zip/ZipResult.h"

#include <atomic>
#include <cstring>

namespace {

// One value for all threads and archives: a store from one thread replaces another's, so the last
// result is whichever store came last.
std::atomic<ZRESULT> lastResult{ZR_OK};

// A code not among the cases gets the default text.
const char* TextOf(ZRESULT code) {
    switch (code) {
        case 0x00000000:
            return "Success";
        case 0x00000100:
            return "Culdn't duplicate handle";
        case 0x00000200:
            return "Couldn't create/open file";
        case 0x00000300:
            return "Failed to allocate memory";
        case 0x00000400:
            return "Error writing to file";
        case 0x00000500:
            return "File not found in the zipfile";
        case 0x00000600:
            return "Still more data to unzip";
        case 0x00000700:
            return "Zipfile is corrupt or not a zipfile";
        case 0x00000800:
            return "Error reading file";
        case 0x00010000:
            return "Caller: faulty arguments";
        case 0x00020000:
            return "Caller: can only get memory of a memory zipfile";
        case 0x00030000:
            return "Caller: not enough space allocated for memory zipfile";
        case 0x00040000:
            return "Caller: there was a previous error";
        case 0x00050000:
            return "Caller: additions to the zip have already been ended";
        case 0x00060000:
            return "Zip-bug: the anticipated size turned out wrong";
        case 0x00070000:
            return "Caller: the file had already been partially unzipped";
        case 0x00080000:
            return "Caller: mixing creation and opening of zip";
        case 0x01000000:
            return "Zip-bug: internal initialisation not completed";
        case 0x02000000:
            return "Zip-bug: trying to seek the unseekable";
        case 0x04000000:
            return "Zip-bug: tried to change mind, but not allowed";
        case 0x05000000:
            return "Zip-bug: an internal error during flation";
        default:
            return "unknown zip result code";
    }
}

}  // namespace

std::size_t ZipResultText(ZRESULT code, char* buffer, std::size_t size) {
    // ZR_RECENT is resolved here, so the text returned is that of the stored code.
    const char* text = TextOf(code == ZR_RECENT ? lastResult.load() : code);
    const std::size_t length = std::strlen(text);
    // A null buffer or size 0 writes nothing, so the returned length lets a caller size a buffer
    // as length + 1 first.
    if (buffer != nullptr && size > 0) {
        // Example: "Success" has 7 characters; with size 4 it copies 3 plus the NUL and still
        // returns 7, so a return of size or more tells the caller the text was cut.
        const std::size_t copied = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    return length;
}

ZRESULT ZipLastResult() {
    return lastResult.load();
}

ZRESULT ZipStoreResult(ZRESULT code) {
    lastResult.store(code);
    return code;
}
