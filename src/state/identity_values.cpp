/*
 * Defines the identity globals with the values they hold before start-up.
 */
#include "state/identity_values.h"

#include "state/channel.h"

std::uint64_t g_buildStamp = 0;
std::string g_userInfo;
std::string g_hwid;
std::string g_channel{kDefaultChannel};
