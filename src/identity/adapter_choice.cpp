/*
 * Ranks hardware addresses and formats the best one as upper-case hexadecimal pairs joined by
 * hyphens. One Walk is carried across both lists, so a poor address kept from the first list stays
 * chosen unless the second offers a strictly better one. adapterField joins the steps and turns a
 * missing choice into an empty text.
 */
#include "identity/adapter_choice.h"

#include <cstdio>

namespace identity {

namespace {

constexpr int kNoAdapter = -3;

struct Walk {
    int bestScore = kNoAdapter;
    MacAddress chosen{};

    void over(const std::vector<MacAddress>& addresses) {
        for (const auto& address : addresses) {
            if (bestScore >= 0)
                return;
            const int score = adapterScore(address);
            // The strict comparison keeps the earliest of equal scores, and an address scoring -3
            // can never replace the starting value. Scores of -2, -1, -2 choose the second
            // address.
            if (score > bestScore) {
                bestScore = score;
                chosen = address;
            }
        }
    }
};

}  // namespace

int adapterScore(const MacAddress& a) {
    if (a[0] == 0x00 && a[1] == 0x50 && a[2] == 0x56 && a[3] == 0xC0 && a[4] == 0x00)
        return -2;
    if (a[0] == 0x44 && a[1] == 0x45 && a[2] == 0x53 && a[3] == 0x54 && a[4] == 0x00)
        return -2;
    if (a[3] == 0x52 && a[4] == 0x41 && a[5] == 0x53)
        return -2;
    if (a == MacAddress{0, 0, 0, 0, 0, 0})
        return -3;
    if (a == MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
        return -3;
    if (a[0] == 0x00 && a[1] == 0xFF)
        return -1;
    return 0;
}

std::optional<MacAddress> chooseAdapter(const std::vector<MacAddress>& first,
                                        const std::vector<MacAddress>& second) {
    Walk walk;
    walk.over(first);
    if (walk.bestScore != 0)
        walk.over(second);
    if (walk.bestScore == kNoAdapter)
        return std::nullopt;
    return walk.chosen;
}

std::string formatAddress(const MacAddress& a) {
    // Six pairs and five hyphens take 17 characters, plus the NUL.
    char text[20];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

std::string adapterField(const IMachineSources& sources) {
    const auto chosen = chooseAdapter(sources.adapterAddresses(), sources.packetAdapterAddresses());
    return chosen ? formatAddress(*chosen) : std::string();
}

}  // namespace identity
