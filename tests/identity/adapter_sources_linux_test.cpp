/*
 * Checks how adapter addresses are read from the network class folder of Linux's sysfs.
 * addInterface lays out each interface as attribute files and links in a FixtureTree,
 * readNetClassAddresses reads them through a PublicFiles rooted there, and formatAddress makes the
 * result comparable as text.
 */
#include "identity/adapter_sources_linux.h"

#include "identity/adapter_choice.h"
#include "identity/fixture_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using identity_test::FixtureTree;

struct Interface {
    const char* name;
    const char* index;
    const char* type;
    const char* assignType;
    const char* address;
    bool onDevice;
};

void addInterface(const FixtureTree& tree, const Interface& i) {
    const std::string dir =
        std::string(i.onDevice ? "sys/devices/pci0000:00/net/" : "sys/devices/virtual/net/") + i.name;
    tree.write(dir + "/ifindex", std::string(i.index) + "\n");
    tree.write(dir + "/type", std::string(i.type) + "\n");
    tree.write(dir + "/addr_assign_type", std::string(i.assignType) + "\n");
    tree.write(dir + "/address", std::string(i.address) + "\n");
    // Only an interface backed by hardware has this link. It leads from the interface's folder up
    // two levels to sys/devices/pci0000:00.
    if (i.onDevice)
        tree.link(dir + "/device", "../..");
    // The link is relative to sys/class/net, so ../../ reaches sys, and substr(4) drops the "sys/"
    // that dir begins with: eth9 points to ../../devices/pci0000:00/net/eth9.
    tree.link(std::string("sys/class/net/") + i.name, "../../" + dir.substr(4));
}

TEST(AdapterSources, ParsesColonSeparatedAddresses) {
    EXPECT_EQ(identity::parseAddress("00:1a:2b:3c:4d:5e"),
              (identity::MacAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_FALSE(identity::parseAddress("00:1a:2b:3c:4d"));
    EXPECT_FALSE(identity::parseAddress("00-1a-2b-3c-4d-5e"));
    EXPECT_FALSE(identity::parseAddress("00:1a:2b:3c:4d:zz"));
    // Extra groups refuse the whole text; the first six bytes are not taken on their own.
    EXPECT_FALSE(identity::parseAddress("00:1a:2b:3c:4d:5e:6f:70"));
}

TEST(AdapterSources, OnlyPermanentEthernetAddressesOfDevicesInIndexOrder) {
    FixtureTree tree;
    // An address counts with type 1, assign type 0, a device link and a value other than zero;
    // usb0, eth9 and tap0 each miss just one of these. wlan0 comes before enp3s0 here but has
    // index 9 against 4, so creation order would fail the test. Its address is one that
    // adapterScore rates -2, and it is still listed: reading does not judge addresses by pattern.
    const Interface interfaces[] = {
        {"lo", "1", "772", "0", "00:00:00:00:00:00", false},
        {"ifb0", "2", "1", "1", "82:03:c0:90:b5:75", false},   // random, no device
        {"veth0", "3", "1", "3", "aa:bb:cc:dd:ee:ff", false},  // chosen address
        {"wlan0", "9", "1", "0", "00:50:56:c0:00:08", true},
        {"enp3s0", "4", "1", "0", "00:1a:2b:3c:4d:5e", true},
        {"wwan0", "5", "65534", "0", "00:00:00:00:00:00", true},  // not Ethernet
        {"usb0", "6", "1", "1", "12:34:56:78:9a:bc", true},       // random address on a device
        {"eth9", "7", "1", "0", "00:00:00:00:00:00", true},       // no address
        {"tap0", "8", "1", "0", "00:ff:12:34:56:78", false},      // no device
    };
    for (const auto& i : interfaces)
        addInterface(tree, i);

    const auto addresses = identity::readNetClassAddresses(identity::PublicFiles(tree.root()));
    std::vector<std::string> texts;
    for (const auto& a : addresses)
        texts.push_back(identity::formatAddress(a));
    EXPECT_EQ(texts, (std::vector<std::string>{"00-1A-2B-3C-4D-5E", "00-50-56-C0-00-08"}));
}

TEST(AdapterSources, NoInterfacesGiveAnEmptyList) {
    FixtureTree tree;
    EXPECT_TRUE(identity::readNetClassAddresses(identity::PublicFiles(tree.root())).empty());
}

}  // namespace
