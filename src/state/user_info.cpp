#include "state/user_info.h"

#include "state/identity_values.h"
#include "identity/machine_description.h"

void BuildUserInfo() {
    g_userInfo = identity::buildUserInfo();
}
