#pragma once

#include "download/download_notice.h"

// Where the download list's notices go: the desktop's notification service. Tests put a recorder in
// place.
class DesktopNotices {
public:
    virtual ~DesktopNotices() = default;
    // Shows the notice on the desktop with the action 打开文件夹 for its folder. Returns at once, and a
    // desktop that cannot show it leaves it unshown.
    virtual void post(const DownloadNotice& notice) = 0;
};

// The notices in use: the notification service of the session bus (dbus_notices.h), reached at the first
// notice, unless a replacement is set. UI thread.
DesktopNotices& SessionNotices();
// Puts `replacement` in place of the session bus's service while it is set; null puts the service back.
void SetDesktopNotices(DesktopNotices* replacement);
