#include "app/startup_probe.h"

#include "app/CGlobal.h"
#include "ui/CFrameWnd.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/image_description.h"
#include "ui/toolkit/image_store.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Notes the first paint of a widget, once, after the paint has been done.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::string report) : QObject(widget), report_(std::move(report)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            const long long unixNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
            QTimer::singleShot(0, [report = report_, unixNs] {
                std::ofstream(report)
                    << "first_paint unix_ns=" << unixNs << " rss_kb=" << residentKilobytes() << std::endl;
                PostQuitMessage(0);
            });
        }
        return false;
    }

private:
    std::string report_;
    bool seen_ = false;
};

bool tilePicturesSettled() {
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        const auto description = ParseImageDescription(item.logo);
        if (item.visible && description && IsRemoteImage(description->file) &&
            !ImageStore::Instance().RemoteSettled(description->file)) {
            return false;
        }
    }
    return true;
}

void takeScreenshotWhenReady(CFrameWnd& frame, const std::string& file) {
    const HWND handle = frame.GetHWND();
    auto* poll = new QTimer(frame.GetWidget());
    auto started = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    QObject::connect(poll, &QTimer::timeout, [poll, handle, file, started] {
        CWindowWnd* window = CWindowWnd::FromHandle(handle);
        if (window == nullptr) {
            return;
        }
        if (!tilePicturesSettled() &&
            std::chrono::steady_clock::now() - *started < std::chrono::seconds(15)) {
            return;
        }
        poll->stop();
        // One more round of painting, so that the last pictures to arrive are drawn.
        QTimer::singleShot(200, [handle, file] {
            if (CWindowWnd* shown = CWindowWnd::FromHandle(handle); shown != nullptr && shown->GetWidget()) {
                shown->GetWidget()->grab().toImage().save(QString::fromStdString(file), "PNG");
            }
            PostQuitMessage(0);
        });
    });
    poll->start(100);
}

}  // namespace

void InstallStartupProbes(CFrameWnd& frame) {
    QWidget* widget = frame.GetWidget();
    if (widget == nullptr) {
        return;
    }
    if (const std::string report = variable("TAVRINEL_FIRST_PAINT"); !report.empty()) {
        CControlUI* root = frame.GetManager().GetRoot();
        new FirstPaint(root != nullptr ? root->GetWidget() : widget, report);
    }
    if (const std::string file = variable("TAVRINEL_SCREENSHOT"); !file.empty()) {
        takeScreenshotWhenReady(frame, file);
    }
}
