/*
 * Passes the download name check on to the platform's shared rule.
 */
#include "download/file_name.h"

#include "platform/plain_name.h"

bool IsPlainFileName(const std::string& name) {
    return isPlainFileName(name);
}
