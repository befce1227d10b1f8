#include "ui/slide_show.h"

#include "ui/toolkit/CTabLayoutUI.h"

#include <cstdint>

bool StepSlide(CTabLayoutUI& slides, int step) {
    const int count = slides.GetCount();
    if (count < 1) {
        return false;
    }
    // A tag past the slides counts as the last one: the next is the first.
    const std::uintptr_t tag = slides.GetTag();
    const int shown = tag < static_cast<std::uintptr_t>(count) ? static_cast<int>(tag) : count - 1;
    const int next = ((shown + step) % count + count) % count;
    slides.SetTag(static_cast<std::uintptr_t>(next));
    slides.SelectItem(next);
    return true;
}

std::string SlidePositionText(int index, int count) {
    return std::to_string(index + 1) + " / " + std::to_string(count);
}
