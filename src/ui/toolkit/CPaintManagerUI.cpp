#include "ui/toolkit/CPaintManagerUI.h"

#include "platform/ascii_case.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/image_store.h"
#include "ui/toolkit/skin_archive.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_text.h"

#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

void* programInstance = nullptr;
// Null until SetResourceZip succeeds for the first time.
std::shared_ptr<SkinArchive> installedSkin;  // UI thread
// The constructor adds each manager and the destructor removes it, so InvalidateAll never meets a
// destroyed one.
std::vector<CPaintManagerUI*> liveManagers;  // UI thread

constexpr const char* kFontFamily = "Noto Sans CJK SC";

}  // namespace

CPaintManagerUI::CPaintManagerUI() {
    // The type scale of the skin: body, titles, headings, and a few emphasis styles.
    AddFont(0, kFontFamily, 12);
    // The flags after the size are bold, underline, italic and strikeout, in that order; font 8
    // below sets only the last.
    AddFont(1, kFontFamily, 12, true);
    AddFont(2, kFontFamily, 14);
    AddFont(3, kFontFamily, 14, true);
    AddFont(4, kFontFamily, 20, true);
    AddFont(5, kFontFamily, 11);
    AddFont(6, kFontFamily, 16, true);
    AddFont(7, kFontFamily, 15, true);
    AddFont(8, kFontFamily, 12, false, false, false, true);
    AddFont(9, kFontFamily, 26, true);
    liveManagers.push_back(this);
}

CPaintManagerUI::~CPaintManagerUI() {
    liveManagers.erase(std::remove(liveManagers.begin(), liveManagers.end(), this), liveManagers.end());
    delete root_;
    // The window may have been bound to another manager since, and that binding must survive.
    if (window_ != nullptr && window_->GetPaintManager() == this) {
        window_->SetPaintManager(nullptr);
    }
}

void CPaintManagerUI::SetInstance(void* instance) {
    programInstance = instance;
}

void* CPaintManagerUI::GetInstance() {
    return programInstance;
}

bool CPaintManagerUI::SetResourceZip(const void* data, std::size_t size, const char* password) {
    // A null or empty password counts as none; any other is refused before the data is looked at.
    if (data == nullptr || size == 0 || (password != nullptr && *password != '\0')) {
        return false;
    }
    // The bytes are copied into the string, so the caller may release its buffer after the call.
    auto archive = SkinArchive::FromBytes(std::string(static_cast<const char*>(data), size));
    if (!archive) {
        return false;
    }
    // The old skin is replaced only once the new archive has opened. The image store is emptied
    // after the swap so that it doesn't go on serving pictures from the old skin.
    installedSkin = std::move(archive);
    ImageStore::Instance().Clear();
    return true;
}

bool CPaintManagerUI::HasResourceZip() {
    return installedSkin != nullptr;
}

std::optional<std::string> CPaintManagerUI::LoadResource(std::string_view name) {
    if (!installedSkin) {
        return std::nullopt;
    }
    return installedSkin->Read(name);
}

void CPaintManagerUI::InvalidateAll() {
    for (CPaintManagerUI* manager : liveManagers) {
        if (QWidget* widget = manager->GetPaintWidget()) {
            widget->update();
            // findChildren descends through all levels, so nested child widgets are repainted as
            // well.
            for (QWidget* child : widget->findChildren<QWidget*>()) {
                child->update();
            }
        }
    }
}

// Links both sides, since the window also keeps a pointer to its manager; the destructor clears
// that pointer again.
void CPaintManagerUI::Init(CWindowWnd* window) {
    window_ = window;
    if (window_ != nullptr) {
        window_->SetPaintManager(this);
    }
}

HWND CPaintManagerUI::GetPaintWindow() const {
    return window_ != nullptr ? window_->GetHWND() : 0;
}

QWidget* CPaintManagerUI::GetPaintWidget() const {
    return window_ != nullptr ? window_->GetWidget() : nullptr;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    if (root == nullptr) {
        return false;
    }
    // Attaching the current root again must not delete it; it is just bound and laid out once
    // more.
    if (root_ != nullptr && root_ != root) {
        delete root_;
    }
    root_ = root;
    root_->SetManager(this, nullptr);
    QWidget* rootWidget = root_->GetWidget();
    if (QWidget* host = GetPaintWidget()) {
        rootWidget->setParent(host);
        // Qt hides a widget when its parent changes, so the visibility is set again from the
        // control's own state.
        rootWidget->setVisible(root_->IsVisible());
    }
    UpdateLayout();
    return true;
}

void CPaintManagerUI::UpdateLayout() {
    if (root_ == nullptr) {
        return;
    }
    if (QWidget* host = GetPaintWidget()) {
        // The root always fills the client area, in coordinates that start at the window's
        // top-left corner.
        root_->SetPos(host->rect());
    } else if (initSize_.isValid() && !initSize_.isEmpty()) {
        root_->SetPos(QRect(QPoint(0, 0), initSize_));
    }
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
    return root_ != nullptr && !name.empty() ? root_->FindControl(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(const QPoint& clientPoint) const {
    return root_ != nullptr ? root_->FindControlAt(clientPoint) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const {
    return parent != nullptr && !name.empty() ? parent->FindControl(name) : nullptr;
}

// Walks the whole tree on each call, so options added or regrouped since are seen. An empty group
// name gives an empty list, which keeps ungrouped options from counting as one group.
std::vector<COptionUI*> CPaintManagerUI::GetOptionGroup(std::string_view group) const {
    std::vector<COptionUI*> options;
    if (root_ == nullptr || group.empty()) {
        return options;
    }
    root_->ForEachControl([&](CControlUI* control) {
        if (auto* option = dynamic_cast<COptionUI*>(control);
            option != nullptr && option->GetGroup() == group) {
            options.push_back(option);
        }
    });
    return options;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    // A sink is registered at most once, so it can't get the same notification twice and one
    // removal is enough.
    if (notifier == nullptr ||
        std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
        return false;
    }
    notifiers_.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    const auto found = std::find(notifiers_.begin(), notifiers_.end(), notifier);
    if (found == notifiers_.end()) {
        return false;
    }
    notifiers_.erase(found);
    return true;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, std::string_view type, WPARAM wParam, LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = std::string(type);
    msg.pSender = sender;
    msg.sVirtualWnd = sender != nullptr ? sender->GetVirtualWnd() : std::string();
    // Nanoseconds become whole milliseconds: 2500000 gives 2.
    msg.dwTimestamp = static_cast<std::uint64_t>(SteadyNowNanoseconds() / 1000000);
    msg.wParam = wParam;
    msg.lParam = lParam;
    // A sink may remove itself (or others) while it handles the notification.
    const std::vector<INotifyUI*> sinks = notifiers_;
    // Sinks get the same message object by reference, so a change one makes is seen by those after
    // it.
    for (INotifyUI* sink : sinks) {
        // The loop runs over the copy, but a sink removed in the meantime is skipped. One added in
        // the meantime isn't in the copy and first hears the next notification.
        if (std::find(notifiers_.begin(), notifiers_.end(), sink) != notifiers_.end()) {
            sink->Notify(msg);
        }
    }
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    if (filter == nullptr || std::find(filters_.begin(), filters_.end(), filter) != filters_.end()) {
        return false;
    }
    filters_.push_back(filter);
    return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    const auto found = std::find(filters_.begin(), filters_.end(), filter);
    if (found == filters_.end()) {
        return false;
    }
    filters_.erase(found);
    return true;
}

LRESULT CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // The loop runs over a copy, so a filter that changes the list doesn't invalidate the
    // iteration.
    const std::vector<IMessageFilterUI*> filters = filters_;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
        // The first filter that handles the message ends the search and its result is returned;
        // results of filters that didn't handle it are dropped.
        if (handled) {
            bHandled = true;
            return result;
        }
    }
    bHandled = false;
    return 0;
}

void CPaintManagerUI::AddFont(int id, const std::string& family, int pixelSize, bool bold, bool underline,
                              bool italic, bool strikeout) {
    QFont font(QString::fromStdString(family));
    // Qt accepts only pixel sizes above zero, so smaller values become 1.
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    font.setUnderline(underline);
    font.setItalic(italic);
    font.setStrikeOut(strikeout);
    font.setHintingPreference(QFont::PreferNoHinting);
    // An existing id is overwritten, which lets a layout replace the built-in fonts.
    fonts_[id] = font;
}

void CPaintManagerUI::TakeLayoutSettings(const CPaintManagerUI& other) {
    fonts_ = other.fonts_;
    defaultTextColor_ = other.defaultTextColor_;
    initSize_ = other.initSize_;
    caption_ = other.caption_;
    roundCorner_ = other.roundCorner_;
    title_ = other.title_;
    titleContext_ = other.titleContext_;
    titleSource_ = other.titleSource_;
}

void CPaintManagerUI::SetLayoutTitle(const std::string& context, const std::string& source) {
    title_ = UiText(context.c_str(), source.c_str());
    titleContext_ = context;
    titleSource_ = source;
}

void CPaintManagerUI::Retranslate() {
    if (!titleSource_.empty()) {
        SetLayoutTitle(titleContext_, titleSource_);
        if (QWidget* widget = GetPaintWidget()) {
            widget->setWindowTitle(QString::fromStdString(title_));
        }
    }
    if (root_ != nullptr) {
        root_->ForEachControl([](CControlUI* control) { control->Retranslate(); });
    }
}

QFont CPaintManagerUI::GetFont(int id) const {
    const auto found = fonts_.find(id);
    if (found != fonts_.end()) {
        return found->second;
    }
    // at() would throw if font 0 were missing. The constructor adds it and no method here removes
    // a single font, so it must stay that way.
    return fonts_.at(0);
}

bool CPaintManagerUI::AddImage(const std::string& name, const QImage& image) {
    // A name already in use is refused, so replacing a picture takes RemoveImage first.
    if (name.empty() || image.isNull() || images_.count(name) != 0) {
        return false;
    }
    // Premultiplied ARGB is a format QPainter draws quickly, so the conversion is paid once here
    // and not at each paint.
    images_.emplace(name, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (QWidget* widget = GetPaintWidget()) {
        widget->update();
    }
    return true;
}

void CPaintManagerUI::RemoveImage(const std::string& name) {
    images_.erase(name);
}

const QImage* CPaintManagerUI::GetImage(std::string_view name) const {
    const auto found = images_.find(name);
    // Points into the map, so it is valid only until that picture is removed or the manager is
    // destroyed.
    return found == images_.end() ? nullptr : &found->second;
}

bool CPaintManagerUI::IsCaptionPoint(const QPoint& clientPoint) const {
    const QWidget* widget = GetPaintWidget();
    const int width = widget != nullptr ? widget->width() : initSize_.width();
    // The right value is a distance from the right edge, while bottom is a coordinate. With width
    // 800, left 0, right 100, top 0 and bottom 32, the caption covers x from 0 to 699 and y from 0
    // to 31.
    if (clientPoint.x() < caption_.left || clientPoint.x() >= width - caption_.right ||
        clientPoint.y() < caption_.top || clientPoint.y() >= caption_.bottom) {
        return false;
    }
    const CControlUI* control = FindControl(clientPoint);
    if (control == nullptr) {
        return false;
    }
    // The class name is compared as a whole, so a control derived from a button that reports
    // another name, such as "MenuElementUI", still counts as caption.
    return !equalsIgnoringCase(control->GetClass(), "ButtonUI") &&
           !equalsIgnoringCase(control->GetClass(), "OptionUI");
}
