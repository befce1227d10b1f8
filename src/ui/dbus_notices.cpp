#include "ui/dbus_notices.h"
#include "ui/toolkit/ui_text.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Notices the user did not close are forgotten beyond this many: a service that never says it closed
// one does not make the list grow without end.
constexpr std::size_t kMostRemembered = 64;
// More posted while the service is asked about itself are dropped: it is not there to show them.
constexpr std::size_t kMostWaiting = 16;

// The body as a service that reads markup shows it as written.
QString escapedMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') {
            escaped += QStringLiteral("&amp;");
        } else if (c == u'<') {
            escaped += QStringLiteral("&lt;");
        } else if (c == u'>') {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

DBusNotices::DBusNotices(QDBusConnection bus, std::function<void(const std::string&)> openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder)) {
    if (bus_.isConnected()) {
        bus_.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, "NotificationClosed", this,
                     SLOT(notificationClosed(uint, uint)));
    }
}

DBusNotices::~DBusNotices() = default;

void DBusNotices::post(const DownloadNotice& notice) {
    if (!bus_.isConnected()) {
        return;
    }
    if (capabilities_ == Capabilities::Known) {
        Send(notice);
        return;
    }
    if (waiting_.size() < kMostWaiting) {
        waiting_.push_back(notice);
    }
    if (capabilities_ == Capabilities::Unknown) {
        AskCapabilities();
    }
}

void DBusNotices::AskCapabilities() {
    capabilities_ = Capabilities::Asked;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QStringList> reply = *answer;
        std::vector<DownloadNotice> waiting = std::exchange(waiting_, {});
        if (reply.isError()) {
            // No service (or none that answers): what waited is not shown, and the next notice asks again.
            capabilities_ = Capabilities::Unknown;
            return;
        }
        capabilities_ = Capabilities::Known;
        markup_ = reply.value().contains(QStringLiteral("body-markup"));
        for (const DownloadNotice& notice : waiting) {
            Send(notice);
        }
    });
}

void DBusNotices::Send(const DownloadNotice& notice) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    const QString body = QString::fromStdString(notice.body);
    QVariantMap hints;
    hints.insert(QStringLiteral("category"),
                 QString::fromLatin1(notice.failed ? "transfer.error" : "transfer.complete"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    call << QString::fromLatin1(kAppName) << uint(0) << QString() << QString::fromStdString(notice.title)
         << (markup_ ? escapedMarkup(body) : body)
         << QStringList{QString::fromLatin1(kOpenFolderAction),
                        QString::fromStdString(UiText("DesktopNotice", kOpenFolderText))}
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder = notice.folder](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<uint> reply = *answer;
                if (!reply.isError()) {
                    Remember(reply.value(), folder);
                }
            });
}

void DBusNotices::Remember(uint id, const std::string& folder) {
    folders_[id] = folder;
    if (folders_.size() > kMostRemembered) {
        folders_.erase(folders_.begin());  // the service's ids grow: the smallest is the oldest
    }
}

void DBusNotices::actionInvoked(uint id, const QString& action) {
    const auto found = folders_.find(id);
    if (found == folders_.end() || action != QLatin1String(kOpenFolderAction)) {
        return;  // another program's notice, or not our action
    }
    // A copy: opening the folder may show a message, whose loop may see this notice closed.
    const std::string folder = found->second;
    openFolder_(folder);
}

void DBusNotices::notificationClosed(uint id, uint) {
    folders_.erase(id);
}
