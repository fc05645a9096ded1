// Public: one mailbox of a message: an optional display name and an address.
#pragma once

#include <string>

struct CSMTPAddress {
    std::string name;     // UTF-8; may be empty
    std::string address;  // the bare address, no angle brackets

    /// The form for a header: the address alone when the name is empty, else the name (as it stands
    /// when it is plain ASCII words, in double quotes when it holds specials, an RFC 2047 word when it
    /// holds non-ASCII characters), a blank and the address in angle brackets.
    std::string DisplayForm() const;

    /// Why the mailbox cannot go into a header or a command: control characters in the name or the
    /// address; blanks, "<", ">", double quotes, parentheses, "\\", "," or ";" in the address; an empty
    /// address. Empty when it can.
    std::string Problem() const;
};
