#include <gtest/gtest.h>

#include <vector>

#include "platform/udp.h"

namespace {

using platform::MakeHost;
using platform::NetInterface;

NetInterface Iface(const char* name, uint32_t address, uint32_t mask, uint32_t broadcast, bool up = true,
                   bool loopback = false) {
  NetInterface n;
  n.name = name;
  n.address = address;
  n.netmask = mask;
  n.broadcast = broadcast;
  n.canBroadcast = broadcast != 0;
  n.up = up;
  n.loopback = loopback;
  return n;
}

// A machine with wired, wireless, a VPN, loopback and a down interface:
// every LAN it is on is reached by its own broadcast address, once.
TEST(BroadcastAddressesTest, OneForEachUpLanThatCanBroadcast) {
  const uint32_t m24 = MakeHost(255, 255, 255, 0);
  std::vector<NetInterface> list = {
      Iface("lo", MakeHost(127, 0, 0, 1), MakeHost(255, 0, 0, 0), 0, true, true),
      Iface("eth0", MakeHost(10, 0, 0, 5), m24, MakeHost(10, 0, 0, 255)),
      Iface("eth0", MakeHost(10, 0, 0, 6), m24, MakeHost(10, 0, 0, 255)),  // a second address, same LAN
      Iface("wlan0", MakeHost(192, 168, 1, 7), MakeHost(255, 255, 0, 0), MakeHost(192, 168, 255, 255)),
      Iface("tun0", MakeHost(172, 16, 4, 2), MakeHost(255, 255, 255, 255), 0),  // point to point
      Iface("eth1", MakeHost(10, 9, 0, 1), m24, MakeHost(10, 9, 0, 255), false),  // down
      Iface("eth2", MakeHost(10, 8, 0, 1), MakeHost(255, 255, 255, 255), MakeHost(10, 8, 0, 1)),  // a /32
      Iface("eth3", MakeHost(10, 7, 0, 1), MakeHost(255, 255, 255, 254), 0),  // a /31
  };
  // Added without a broadcast address, as `ip addr add` does, and reported
  // with none or with its own address in its place: its subnet's.
  for (NetInterface bare : {Iface("eth4", MakeHost(10, 78, 0, 1), m24, 0),
                            Iface("eth5", MakeHost(10, 79, 0, 1), m24, MakeHost(10, 79, 0, 1))}) {
    bare.canBroadcast = true;
    list.push_back(bare);
  }
  list[list.size() - 3].canBroadcast = true;  // the /31
  EXPECT_EQ(platform::BroadcastAddresses(list),
            (std::vector<uint32_t>{MakeHost(10, 0, 0, 255), MakeHost(192, 168, 255, 255), MakeHost(10, 78, 0, 255),
                                   MakeHost(10, 79, 0, 255)}));
  std::vector<std::string> names;
  for (const NetInterface& n : platform::ListeningInterfaces(list)) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::string>{"eth0", "eth0", "wlan0", "tun0", "eth2", "eth3", "eth4", "eth5"}));
  EXPECT_TRUE(platform::BroadcastAddresses({}).empty());
}

TEST(BroadcastAddressesTest, PrefixLengthsAndDottedForms) {
  struct Case {
    uint32_t mask;
    int prefix;
  };
  for (Case c : {Case{0, 0}, Case{MakeHost(255, 0, 0, 0), 8}, Case{MakeHost(255, 255, 255, 0), 24},
                 Case{MakeHost(255, 255, 240, 0), 20}, Case{MakeHost(255, 255, 255, 254), 31},
                 Case{0xFFFFFFFFu, 32}}) {
    EXPECT_EQ(platform::PrefixLength(c.mask), c.prefix) << platform::DottedHost(c.mask);
  }
  EXPECT_EQ(platform::DottedHost(MakeHost(192, 168, 1, 7)), "192.168.1.7");
}

// Only literal forms here: a name would ask the machine's resolver.
TEST(ResolveIPv4Test, AddressesAndWhatIsNotOne) {
  using R = platform::ResolveResult;
  struct Case {
    const char* text;
    R result;
    uint32_t host;
  };
  const Case cases[] = {
      {"10.0.0.5", R::Ok, MakeHost(10, 0, 0, 5)},
      {"192.168.1.255", R::Ok, MakeHost(192, 168, 1, 255)},
      {"::1", R::NotIPv4, 0},
      {"fe80::1%eth0", R::NotIPv4, 0},
      {"2001:db8::5", R::NotIPv4, 0},
      {"10.0.0.5:2006", R::NotIPv4, 0},
      {"", R::Unresolved, 0},
      {"0.0.0.0", R::NotAMachine, 0},
      {"255.255.255.255", R::NotAMachine, 0},
      {"127.0.0.1", R::NotAMachine, 0},
      {"224.0.0.251", R::NotAMachine, 0},
  };
  for (const Case& c : cases) {
    uint32_t host = 0;
    EXPECT_EQ(platform::ResolveIPv4(c.text, &host), c.result) << c.text;
    if (c.result == R::Ok) {
      EXPECT_EQ(host, c.host) << c.text;
    }
  }
}

}  // namespace
