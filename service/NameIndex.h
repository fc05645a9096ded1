// Internal: hash index from names to positions, searchable by string_view without copying.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace VexNamespace {

/// Deliberately not noexcept: the standard library then keeps each node's hash code, so that a lookup
/// compares codes instead of hashing and comparing the long names (content paths) of the nodes it passes.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

/// Name (exact, case-sensitive) → position in the owner's ordered list.
using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

}  // namespace VexNamespace
