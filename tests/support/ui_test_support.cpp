/*
 * Drives toolkit windows from a test: it pumps Qt's event loop by hand, finds windows and controls
 * by name and feeds them synthetic mouse and key events. No exec() runs here, so a test has to
 * call the pumping or waiting helpers for posted work to move on. Lookups return null for what is
 * missing and the input helpers answer null with false, so calls can be chained and the last
 * result checked. The rest swaps the toolkit's clock for a hand-driven one and packs the skin into
 * a zip in memory.
 */
#include "support/ui_test_support.h"

#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/control_widgets.h"
#include "ui/toolkit/ui_application.h"
#include "ui/toolkit/ui_clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#ifndef TAVRINEL_SKIN_SOURCE_DIR
#error "TAVRINEL_SKIN_SOURCE_DIR must be defined by the build"
#endif

namespace fs = std::filesystem;

namespace testing_support {

QApplication* uiApp() {
    // Qt picks its platform when the application object is constructed, so the variable must be
    // set before that. The final 0 keeps a value that is already there.
    if (QCoreApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    return EnsureUiApplication();
}

void processEvents(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents leaves deleteLater() objects alone when no event loop is running, so their
        // deletion is delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (timer.elapsed() < duration.count()) {
            QThread::msleep(1);
        }
    } while (timer.elapsed() < duration.count());
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The condition is tested before the time limit, so it gets one more look after the last
        // sleep, and a zero timeout still tests it at least once.
        if (condition()) {
            return true;
        }
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool flushPostedEvents(std::chrono::milliseconds timeout) {
    for (int wave = 0; wave < 2; ++wave) {
        // Shared with the marker, which may still be queued when the wait times out and this
        // function has returned.
        auto handled = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handled] { *handled = true; }, Qt::QueuedConnection);
        if (!waitUntil([&] { return *handled; }, timeout)) {
            return false;
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

CWindowWnd* findWindow(std::string_view name) {
    for (CWindowWnd* window : CWindowWnd::AllWindows()) {
        // With several windows of the same name, the first in the list wins.
        if (window->GetWindowName() == name) {
            return window;
        }
    }
    return nullptr;
}

CWindowWnd* waitForWindow(std::string_view name, std::chrono::milliseconds timeout) {
    CWindowWnd* found = nullptr;
    // The condition stores each search result in `found`, which is therefore null after a timeout;
    // the return value adds nothing.
    waitUntil([&] { return (found = findWindow(name)) != nullptr; }, timeout);
    return found;
}

CControlUI* findControl(CWindowWnd* window, std::string_view name) {
    if (window == nullptr || window->GetPaintManager() == nullptr) {
        return nullptr;
    }
    return window->GetPaintManager()->FindControl(name);
}

bool click(CControlUI* control) {
    if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) {
        return false;
    }
    QWidget* widget = control->GetWidget();
    if (widget == nullptr || widget->width() <= 0 || widget->height() <= 0) {
        return false;
    }
    // The point is in the widget's own coordinates: a widget of 80 by 20 is clicked at (39, 9).
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    return true;
}

bool tick(COptionUI* option, bool ticked) {
    if (option == nullptr) {
        return false;
    }
    if (option->IsSelected() == ticked) {
        return true;
    }
    // The state is read again after the click, so an option that did not change because of it
    // gives false.
    return click(option) && option->IsSelected() == ticked;
}

bool pressKey(CWindowWnd* window, int qtKey) {
    if (window == nullptr || window->GetWidget() == nullptr) {
        return false;
    }
    // Goes to the window's own widget even when a child has the focus; pressKeyAtFocus is the one
    // that honours focus.
    QTest::keyClick(window->GetWidget(), static_cast<Qt::Key>(qtKey));
    return true;
}

bool pressKeyAtFocus(CWindowWnd* window, int qtKey, Qt::KeyboardModifiers modifiers) {
    QWidget* host = window != nullptr ? window->GetWidget() : nullptr;
    if (host == nullptr) {
        return false;
    }
    // This is the child that last asked for the focus, even while the window is inactive. A hidden
    // one is passed over for the window itself.
    QWidget* focus = host->focusWidget();
    QTest::keyClick(focus != nullptr && focus->isVisible() ? focus : host, static_cast<Qt::Key>(qtKey),
                    modifiers);
    return true;
}

CControlUI* focusedControl(CWindowWnd* window) {
    QWidget* host = window != nullptr ? window->GetWidget() : nullptr;
    QWidget* focus = host != nullptr ? host->focusWidget() : nullptr;
    // Stricter than pressKeyAtFocus: the widget must really hold the keyboard focus, so an
    // inactive window gives nullptr.
    return focus != nullptr && focus->hasFocus() ? ControlOfWidget(focus) : nullptr;
}

bool typeText(CControlUI* control, std::string_view text) {
    if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) {
        return false;
    }
    QWidget* widget = control->GetWidget();
    if (widget == nullptr) {
        return false;
    }
    widget->setFocus();
    // Select all and Backspace empty the field first, so an empty `text` simply clears it.
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Backspace);
    // Qt's test keys know ASCII only: other characters arrive as text without a key, as an input method
    // gives them.
    for (const char32_t point :
         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
        // The loop walks whole code points, so U+1F600, two units in UTF-16, arrives as one event
        // and not as two halves.
        if (point < 0x80) {
            QTest::keyClick(widget, static_cast<char>(point));
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&point, 1),
                                Qt::NoModifier);
        }
    }
    // True means that the keys were sent, not that the control accepted them; textOf shows what it
    // holds.
    return true;
}

std::string textOf(const CControlUI* control) {
    return control != nullptr ? control->GetText() : std::string();
}

QImage grab(CWindowWnd* window) {
    if (window == nullptr || window->GetWidget() == nullptr) {
        return {};
    }
    return window->GetWidget()->grab().toImage();
}

bool grabToPng(CWindowWnd* window, const fs::path& file) {
    const QImage image = grab(window);
    if (image.isNull()) {
        return false;
    }
    // Not checked: if the folder could not be made, the save below fails and reports it.
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    return image.save(QString::fromStdString(file.string()), "PNG");
}

FakeSteadyClock::FakeSteadyClock() : state_(std::make_shared<State>()) {
    // The source owns a share of the state, so a copy of it that outlives this object still reads
    // valid memory.
    SetSteadyClockSource([state = state_] {
        // Counted before the time is loaded. A count that grows after an advance then proves that
        // its load came later too; the other way round, a reader could load the old time and be
        // counted after the advance.
        ++state->reads;
        return state->now.load();
    });
}

FakeSteadyClock::~FakeSteadyClock() {
    // No earlier source is remembered, so the lifetimes of two fake clocks must not overlap.
    SetSteadyClockSource({});
}

std::string zipEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) {
        throw std::runtime_error("zip_source_buffer_create failed");
    }
    // Closing the archive gives up its reference to the buffer; this extra one keeps the buffer
    // alive to be read back below.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(buffer);
        throw std::runtime_error("zip_open_from_source failed");
    }
    for (const auto& [name, content] : entries) {
        // The 0 leaves the memory with the caller. libzip reads it only in zip_close, so `entries`
        // must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (source == nullptr ||
            zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            zip_source_free(buffer);
            throw std::runtime_error("zip_file_add failed for " + name);
        }
    }
    // The archive is written here. Success also frees the handle, while failure leaves it open and
    // needs the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip_close failed");
    }
    std::string bytes;
    if (zip_source_open(buffer) == 0) {
        char chunk[64 * 1024];
        zip_int64_t got = 0;
        while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

std::string zipFolder(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders get no entry of their own, so an empty one does not show up in the archive.
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        entries.emplace_back(entry.path().lexically_relative(folder).generic_string(), content.str());
    }
    // Directory iteration has no fixed order; sorting by name gives the same entry order on each
    // run.
    std::sort(entries.begin(), entries.end());
    return zipEntries(entries);
}

fs::path skinSourceDir() {
    return TAVRINEL_SKIN_SOURCE_DIR;
}

std::string packedSkin() {
    // An empty variable counts as unset. Nothing is cached: each call reads or zips the skin
    // again.
    if (const char* packed = std::getenv("TAVRINEL_SKIN_ZIP"); packed != nullptr && *packed != '\0') {
        std::ifstream in(packed, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    return zipFolder(skinSourceDir());
}

bool installSkin() {
    const std::string bytes = packedSkin();
    return CPaintManagerUI::SetResourceZip(bytes.data(), bytes.size());
}

}  // namespace testing_support

#if defined(__SANITIZE_ADDRESS__)
// Qt and the font libraries keep process-wide caches that they never free; the leak check is for our
// own allocations. Weak, because another support library may bring its own list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // A pattern matches any frame of a leak's stack, so one of our own allocations made beneath a
    // call from these libraries is hidden too.
    return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n"
           "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libfreetype.so\n";
}
#endif
