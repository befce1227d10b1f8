/*
 * Collects Ethernet hardware addresses in two ways: from the text attributes under sys/class/net
 * and from the kernel's live interface list through getifaddrs. Both readers filter as they go and
 * gather the survivors in a map keyed by interface index, which gives a repeatable order however
 * the entries were listed. An entry that fails a check or cannot be parsed is skipped, so a
 * failure shortens the list and is not reported.
 */
#include "identity/adapter_sources_linux.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>

namespace identity {

namespace {

constexpr const char* kEthernetType = "1";
constexpr const char* kPermanentAddress = "0";

std::optional<int> parseIndex(const std::optional<std::string>& text) {
    int value = 0;
    if (!text)
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops at the first character that is not a digit, so the end check is what
    // rejects text such as "2x".
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

bool isZero(const MacAddress& address) {
    return std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; });
}

std::vector<MacAddress> inIndexOrder(const std::map<int, MacAddress>& byIndex) {
    std::vector<MacAddress> addresses;
    for (const auto& [index, address] : byIndex)
        addresses.push_back(address);
    return addresses;
}

}  // namespace

std::optional<MacAddress> parseAddress(const std::string& text) {
    MacAddress address{};
    if (text.size() != 17)
        return std::nullopt;
    for (size_t i = 0; i < address.size(); ++i) {
        // Each byte takes three characters, so byte 2 starts at offset 6 and its separator is at
        // offset 8. The last byte has no separator.
        const char* first = text.data() + i * 3;
        if (i < 5 && first[2] != ':')
            return std::nullopt;
        // Requiring both characters to be consumed rejects a pair such as "1:", which would
        // otherwise parse as 1.
        const auto [end, ec] = std::from_chars(first, first + 2, address[i], 16);
        if (ec != std::errc() || end != first + 2)
            return std::nullopt;
    }
    return address;
}

std::vector<MacAddress> readNetClassAddresses(const PublicFiles& files) {
    std::map<int, MacAddress> byIndex;
    for (const auto& name : files.list("sys/class/net")) {
        const std::string base = "sys/class/net/" + name;
        // An attribute that cannot be read is an empty optional, which never equals the expected
        // text, so the interface is skipped.
        if (files.readLine(base + "/type") != kEthernetType)
            continue;
        if (files.readLine(base + "/addr_assign_type") != kPermanentAddress)
            continue;
        if (!files.linkTarget(base + "/device"))
            continue;
        const auto index = parseIndex(files.readLine(base + "/ifindex"));
        const auto text = files.readLine(base + "/address");
        if (!index || !text)
            continue;
        const auto address = parseAddress(*text);
        if (address && !isZero(*address))
            byIndex.emplace(*index, *address);
    }
    return inIndexOrder(byIndex);
}

std::vector<MacAddress> queryPacketAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    // After a successful call the list belongs to the caller. The owner frees it on every way out,
    // so only copies of the addresses may leave this function.
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);

    std::map<int, MacAddress> byIndex;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may list an entry without an address, so the null check has to come before
        // the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6)
            continue;
        MacAddress address{};
        std::copy(link->sll_addr, link->sll_addr + 6, address.begin());
        // Bit 1 marks a locally administered address, bit 0 a group address.
        if ((address[0] & 0x03) != 0 || isZero(address))
            continue;
        // emplace keeps the first address seen for an index and ignores a later one.
        byIndex.emplace(link->sll_ifindex, address);
    }
    return inIndexOrder(byIndex);
}

}  // namespace identity
