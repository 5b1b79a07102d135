#pragma once
// The kinds of windows whose transparency the user sets apart. Their numbers are the order of the
// four stored percentages (MainOpacity, ChatOpacity, MsgOpacity, OtherOpacity), which the skin packs
// and the opacity dialog keep by kind.
#include <array>
#include <cstddef>

enum class OpacityKind { kMain = 0, kChat = 1, kNotice = 2, kOther = 3 };

inline constexpr std::array<OpacityKind, 4> kOpacityKinds{OpacityKind::kMain, OpacityKind::kChat,
                                                          OpacityKind::kNotice, OpacityKind::kOther};

// Something kept per kind, reached by the kind (or by its number, in the stored order).
template <typename T>
struct ByOpacityKind : std::array<T, kOpacityKinds.size()> {
    using std::array<T, kOpacityKinds.size()>::operator[];
    T& operator[](OpacityKind kind) { return (*this)[static_cast<std::size_t>(kind)]; }
    const T& operator[](OpacityKind kind) const { return (*this)[static_cast<std::size_t>(kind)]; }
};
