#pragma once
// The two emoticon code tables of message bodies. Index i of a table names face i; indexes 96 to 98
// are the system codes "/<V>" (notice line), "/<RB>" (picture on its way) and "/<NF>" (picture missing).
#include <array>
#include <string_view>

inline constexpr int kFaceCodeCount = 99;
inline constexpr int kBuiltInFaceCount = 96;  // faces 0 to 95; the rest are the system codes
inline constexpr int kNoticeCode = 96;
inline constexpr int kReceivingCode = 97;
inline constexpr int kMissingCode = 98;

using FaceCodeTable = std::array<std::string_view, kFaceCodeCount>;

// The animated faces; always consulted first, so its codes win over the still table's.
extern const FaceCodeTable AnimatedFaceCodes;
// The still faces of the face strip; only the codes that the animated table lacks resolve here.
extern const FaceCodeTable StillFaceCodes;
