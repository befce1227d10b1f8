/*
 * Stores the result of the machine description builder in the shared g_userInfo.
 */
#include "state/user_info.h"

#include "identity/machine_description.h"
#include "state/identity_values.h"

void BuildUserInfo() {
    g_userInfo = identity::buildUserInfo();
}
