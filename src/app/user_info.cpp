/*
 * Stores the freshly built machine description in the shared g_userInfo.
 */
#include "app/user_info.h"

#include "app/identity_values.h"
#include "identity/machine_description.h"

void BuildUserInfo() {
    g_userInfo = identity::buildUserInfo();
}
