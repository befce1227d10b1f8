#pragma once

#include "ui/toolkit/CControlUI.h"

#include <cstdint>

// What the store's list rows share: the alternating backgrounds and the id a row or its button carries in
// its tag (a version, a plugin, an order's index, a file's index).

inline constexpr const char* kBlueRow = "file='Images/Blue.png' source='0,0,720,66' fade='180'";
inline constexpr const char* kBrownRow = "file='Images/Brown.png' source='0,0,720,66' fade='180'";

inline std::int32_t TagId(const CControlUI* control) {
    return static_cast<std::int32_t>(static_cast<std::intptr_t>(control->GetTag()));
}

inline void SetTagId(CControlUI* control, std::int32_t id) {
    control->SetTag(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(id)));
}
