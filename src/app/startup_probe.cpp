/*
 * Measures or pictures start-up when environment variables ask for it, then asks the client to
 * quit. InstallStartupProbes hangs event filters and timers on the main window's widgets, and from
 * there the Qt event loop on the UI thread drives them. The two paint probes start from a paint
 * event, while the screenshot polls from the moment it is installed. The list of games comes from
 * CGlobal's homeReply, which has to be filled before the probes are installed.
 */
#include "app/startup_probe.h"

#include "state/CGlobal.h"
#include "ui/CFrameWnd.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/image_description.h"
#include "ui/toolkit/image_store.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// An unset variable and an empty one both come back as "", which leaves the probe off.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Resident memory from the kernel's status text. For "VmRSS:   51200 kB", strtol starts after the
// six characters of the label, skips the padding and stops at " kB", giving 51200. Without such a
// line the result is -1.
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
    // The widget is the parent, so Qt deletes the filter along with it.
    FirstPaint(QWidget* widget, std::string report) : QObject(widget), report_(std::move(report)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter sees the event before the widget does, so the time noted is that of the paint's
        // beginning. The zero timer puts off the report until control is back in the event loop,
        // and memory is read only then. Its lambda holds copies, not `this`, so it does not depend
        // on the filter still existing.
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
        // False lets the event go on to the widget; true would swallow the paint.
        return false;
    }

private:
    std::string report_;
    bool seen_ = false;
};

// Watches the catalogue page from the first paint until the whole catalogue is usable: every visible
// game is in "GameList", and scrolled to its end the list shows the last game's tile. A 10 ms timer on
// the UI thread notes its largest lateness meanwhile, the longest the thread was busy. Then writes
// "catalogue games=N fill_ms=F max_stall_ms=S rss_kb=R" to the report and quits; "fill_ms=-1" when the
// catalogue was not usable within ten minutes.
class CatalogueProbe : public QObject {
public:
    CatalogueProbe(CFrameWnd& frame, QWidget* painted, std::string report)
        : QObject(painted), frame_(frame), report_(std::move(report)) {
        // Count and last id are taken once, here. With ids 5, 8 and 9, of which 8 is hidden,
        // games_ is 2 and lastId_ is 9.
        for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
            if (item.visible) {
                ++games_;
                lastId_ = item.id;
            }
        }
        // Qt lets a coarse timer stray by some percent of its interval, which would be counted as
        // lateness of the thread.
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(kTick);
        QObject::connect(&tick_, &QTimer::timeout, [this] { OnTick(); });
        painted->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The running timer marks that the first paint has been seen. Both clocks start from the
        // same moment, so the first tick is measured against the paint.
        if (event->type() == QEvent::Paint && !tick_.isActive()) {
            watched->removeEventFilter(this);
            paintedAt_ = Clock::now();
            lastTick_ = paintedAt_;
            tick_.start();
        }
        return false;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kTick{10};

    void OnTick() {
        const Clock::time_point now = Clock::now();
        // The gap between two ticks less the interval: a gap of 47 ms counts as 37 ms late. A tick
        // that comes early gives a negative value, which loses against the initial zero.
        maxLateness_ = std::max(maxLateness_, now - lastTick_ - kTick);
        lastTick_ = now;
        // Asked before the time limit, so a catalogue found usable on a tick after a long stall
        // still reports its real time.
        if (Usable()) {
            Report(std::chrono::duration<double, std::milli>(now - paintedAt_).count());
        } else if (now - paintedAt_ > std::chrono::minutes(10)) {
            Report(-1);
        }
    }

    // Needs at least two ticks to succeed: one that finds enough tiles and scrolls, and a later
    // one that looks at the last tile. With no visible game it stays false, and the report is -1
    // once the time is up.
    bool Usable() {
        auto* list = dynamic_cast<CListUI*>(frame_.GetManager().FindControl("GameList"));
        if (list == nullptr || games_ == 0 || list->GetTileCount() < games_) {
            return false;
        }
        // Scrolls a single time and ends this tick, so that the event loop gets a turn before the
        // last tile is judged.
        if (!scrolled_) {
            scrolled_ = true;
            list->EnsureVisible(games_ - 1);
            return false;
        }
        // Tiles count from 0, so the last of games_ is games_ - 1. Its existence is not enough:
        // the icon must have a visible widget and carry the last game's id as its tag.
        CControlUI* tile = list->GetTile(games_ - 1);
        CControlUI* icon = tile != nullptr ? tile->FindControl("Icon") : nullptr;
        return icon != nullptr && icon->GetWidget() != nullptr && icon->GetWidget()->isVisible() &&
               static_cast<std::intptr_t>(icon->GetTag()) == lastId_;
    }

    void Report(double fillMs) {
        // Stopped first, so that no further tick can write a second report.
        tick_.stop();
        std::ofstream(report_) << "catalogue games=" << games_ << " fill_ms=" << fillMs << " max_stall_ms="
                               << std::chrono::duration<double, std::milli>(maxLateness_).count()
                               << " rss_kb=" << residentKilobytes() << std::endl;
        PostQuitMessage(0);
    }

    // Held by reference: the frame has to outlive the timer's ticks.
    CFrameWnd& frame_;
    std::string report_;
    int games_ = 0;
    std::intptr_t lastId_ = 0;
    QTimer tick_;
    Clock::time_point paintedAt_;
    Clock::time_point lastTick_;
    Clock::duration maxLateness_{};
    bool scrolled_ = false;
};

// Only visible games with a remote picture can hold the screenshot back; a logo that cannot be
// parsed or is not remote is passed over.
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
    // The timers keep the handle and look the window up again each time, rather than hold a
    // pointer to a window that may have gone.
    const HWND handle = frame.GetHWND();
    auto* poll = new QTimer(frame.GetWidget());
    auto started = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    QObject::connect(poll, &QTimer::timeout, [poll, handle, file, started] {
        CWindowWnd* window = CWindowWnd::FromHandle(handle);
        if (window == nullptr) {
            return;
        }
        // Waits for the pictures for at most 15 seconds, counted from installation and not from
        // the first paint.
        if (!tilePicturesSettled() &&
            std::chrono::steady_clock::now() - *started < std::chrono::seconds(15)) {
            return;
        }
        // Without this the 100 ms poll would fire again during the 200 ms wait below and schedule
        // further screenshots.
        poll->stop();
        // One more round of painting, so that the last pictures to arrive are drawn.
        QTimer::singleShot(200, [handle, file] {
            // If the window has gone in the meantime no picture is written, but the client is
            // still asked to quit.
            if (CWindowWnd* shown = CWindowWnd::FromHandle(handle); shown != nullptr && shown->GetWidget()) {
                shown->GetWidget()->grab().toImage().save(QString::fromStdString(file), "PNG");
            }
            PostQuitMessage(0);
        });
    });
    poll->start(100);
}

}  // namespace

// Call it once the frame has its widget; before that it installs nothing. The variables are
// independent, but the first probe to finish asks the client to quit, possibly before another has
// written its file.
void InstallStartupProbes(CFrameWnd& frame) {
    QWidget* widget = frame.GetWidget();
    if (widget == nullptr) {
        return;
    }
    if (const std::string report = variable("TAVRINEL_FIRST_PAINT"); !report.empty()) {
        CControlUI* root = frame.GetManager().GetRoot();
        // Not deleted here: the probe makes itself a child of the widget it watches. That is the
        // root control's widget, or the frame's own when there is no root.
        new FirstPaint(root != nullptr ? root->GetWidget() : widget, report);
    }
    if (const std::string report = variable("TAVRINEL_CATALOGUE_PROBE"); !report.empty()) {
        CControlUI* root = frame.GetManager().GetRoot();
        new CatalogueProbe(frame, root != nullptr ? root->GetWidget() : widget, report);
    }
    if (const std::string file = variable("TAVRINEL_SCREENSHOT"); !file.empty()) {
        takeScreenshotWhenReady(frame, file);
    }
}
