#pragma once

#include "platform/user_texts.h"

#include "ui/desktop_notices.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The desktop's notification service (org.freedesktop.Notifications) on a bus: each notice goes to it
// with the action 打开文件夹, and when the user takes that action the notice's folder is opened. Nothing
// waits for the service: every call is asynchronous, so a bus without one, or a service slow to answer,
// costs the window nothing, and a notice the service does not take is dropped. The service is asked once
// whether it reads the body as markup, so that a name with "<" or "&" shows as it is. UI thread.
class DBusNotices : public QObject, public DesktopNotices {
    Q_OBJECT

public:
    DBusNotices(QDBusConnection bus, std::function<void(const std::string&)> openFolder);
    ~DBusNotices() override;

    void post(const DownloadNotice& notice) override;

    static constexpr const char* kOpenFolderAction = "open-folder";
    static constexpr const char* kOpenFolderText = TAV_TEXT("DesktopNotice", "打开文件夹");
    static constexpr const char* kAppName = "Tavrinel2";

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void AskCapabilities();
    void Send(const DownloadNotice& notice);
    void Remember(uint id, const std::string& folder);

    QDBusConnection bus_;
    std::function<void(const std::string&)> openFolder_;
    // Unknown until the service answers, and again after it failed to (it may start later).
    enum class Capabilities { Unknown, Asked, Known };
    Capabilities capabilities_ = Capabilities::Unknown;
    bool markup_ = false;
    // Posted while the service was asked about itself, sent once it has answered.
    std::vector<DownloadNotice> waiting_;
    // The folder of each notice shown, by the service's id, until the service says it closed.
    std::map<uint, std::string> folders_;
};
