#include "ui/logind_power.h"
#include "ui/toolkit/ui_text.h"

#include "service/debug_output.h"

#include <fcntl.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";
// Suspend and PowerOff may wait for the user to type a password: longer than a call's usual 25 seconds.
constexpr int kAuthorisationMs = 5 * 60 * 1000;

QDBusMessage managerCall(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Runs `answered` with the reply once it comes, on this thread; never after `context` is gone.
void whenAnswered(QObject* context, const QDBusPendingCall& call,
                  std::function<void(const QDBusMessage&)> answered) {
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         answered(done->reply());
                     });
}

bool isError(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}

}  // namespace

LogindPower::LogindPower(QDBusConnection bus) : bus_(std::move(bus)) {}

LogindPower::~LogindPower() = default;

void LogindPower::refresh() {
    if (!bus_.isConnected() || asking_ > 0) {
        return;
    }
    Ask("CanSuspend", &LogindPower::canSuspend_);
    Ask("CanPowerOff", &LogindPower::canPowerOff_);
}

void LogindPower::Ask(const char* method, bool LogindPower::*answer) {
    ++asking_;
    whenAnswered(this, bus_.asyncCall(managerCall(method)), [this, answer](const QDBusMessage& reply) {
        --asking_;
        const QString said =
            isError(reply) || reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
        this->*answer = said == QLatin1String("yes") || said == QLatin1String("challenge");
    });
}

void LogindPower::keepAwake(bool keep) {
    awake_ = keep;
    if (!keep) {
        inhibitor_.reset();
    } else if (!inhibitor_ && !inhibiting_ && bus_.isConnected()) {
        Inhibit();
    }
}

void LogindPower::Inhibit() {
    inhibiting_ = true;
    QDBusMessage call = managerCall("Inhibit");
    call << QString::fromLatin1(kInhibitWhat) << QString::fromLatin1(kInhibitWho)
         << QString::fromStdString(UiText("LogindPower", kInhibitWhy)) << QStringLiteral("block");
    whenAnswered(this, bus_.asyncCall(call), [this](const QDBusMessage& reply) {
        inhibiting_ = false;
        if (isError(reply) || reply.arguments().isEmpty()) {
            writeDebugOutput("logind: no inhibitor against idle sleep: " +
                             reply.errorMessage().toStdString());
            return;
        }
        const auto fd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
        // The reply's own copy closes with it; this one is held for as long as downloads run, and a copy
        // that came after they stopped closes at once.
        if (awake_ && fd.isValid()) {
            inhibitor_.reset(::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0));
        }
        if (awake_ && !inhibitor_) {
            writeDebugOutput("logind: the inhibitor against idle sleep did not come with the answer");
        }
    });
}

void LogindPower::suspend(std::function<void()> refused) {
    Act("Suspend", std::move(refused));
}

void LogindPower::powerOff(std::function<void()> refused) {
    Act("PowerOff", std::move(refused));
}

void LogindPower::Act(const char* method, std::function<void()> refused) {
    if (!bus_.isConnected()) {
        refused();
        return;
    }
    QDBusMessage call = managerCall(method);
    call << true;  // interactive: the policy may ask the user for a password
    whenAnswered(this, bus_.asyncCall(call, kAuthorisationMs),
                 [refused = std::move(refused), method = std::string(method)](const QDBusMessage& reply) {
                     if (!isError(reply)) {
                         return;
                     }
                     writeDebugOutput("logind: " + method + " refused: " + reply.errorName().toStdString() +
                                      " " + reply.errorMessage().toStdString());
                     // No answer in time is no refusal: a password typed late may still have done it.
                     if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
                         refused();
                     }
                 });
}

QDBusConnection Login1Bus() {
    const char* named = std::getenv("TAVRINEL_LOGIN1_BUS");
    if (named == nullptr || *named == '\0') {
        return QDBusConnection::systemBus();
    }
    if (std::string_view(named) == "off") {
        return QDBusConnection(QStringLiteral("tavrinel-no-login1"));
    }
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(named), QStringLiteral("tavrinel-login1"));
}
