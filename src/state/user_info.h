#pragma once

// Fills g_userInfo with this machine's description. Start-up calls it once, before anything else
// reads the identity values.
void BuildUserInfo();
