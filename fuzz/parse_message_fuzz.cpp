// Fuzz target: the message parser, fed what a datagram or a TCP packet's text may hold. The first byte
// chooses whether the last body character is kept (TCP) or dropped (UDP line end).
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "service/PlayerMessage.h"

using VexNamespace::ParseMessage;
using VexNamespace::PlayerMessage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    bool keepLastCharacter = data[0] & 1;
    std::string_view text = fuzz_support::AsText(data + 1, size - 1);

    // The parser may read up to `length` bytes and no further: a copy of exactly that size lets the
    // address sanitizer see any read past it.
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::memcpy(exact.get(), text.data(), text.size());

    PlayerMessage message;
    // Poisoned, so that a field the parser leaves unterminated shows.
    std::memset(static_cast<void*>(&message), 0x55, sizeof message);
    if (!ParseMessage(exact.get(), text.size(), keepLastCharacter, message))
        return 0;

    std::size_t nameLength = ::strnlen(message.szPlayer, sizeof message.szPlayer);
    FUZZ_CHECK(nameLength < sizeof message.szPlayer);
    for (std::size_t i = 0; i < nameLength; ++i) {
        unsigned char c = static_cast<unsigned char>(message.szPlayer[i]);
        FUZZ_CHECK(c != '/' && c >= 0x20 && c != 0x7F);
    }
    // The name is the text between the first "[" and the first "]" of the text.
    std::string_view valid = text.substr(0, ::strnlen(text.data(), text.size()));
    std::size_t open = valid.find('[');
    FUZZ_CHECK(open != std::string_view::npos);
    FUZZ_CHECK(valid.find(']') == open + 1 + nameLength);
    FUZZ_CHECK(valid.substr(open + 1, nameLength) == message.szPlayer);

    std::size_t bodyLength = ::strnlen(message.szBody, sizeof message.szBody);
    FUZZ_CHECK(bodyLength < sizeof message.szBody);
    return 0;
}
