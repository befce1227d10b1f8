#include "ui/proxy_section.h"

#include "ui/toolkit/ui_text.h"

#include "tasks/thread_pool.h"
#include "ui/secret_store.h"
#include "ui/skin_palette.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/ui_thread.h"

#include <charconv>
#include <utility>

namespace {

constexpr const char* kManualFields[] = {"ProxyHttp", "ProxySocks5", "ProxyHost",
                                         "ProxyPort", "ProxyUser",   "ProxyPassword"};

ProxySection::Check& check() {
    static ProxySection::Check replaced;
    return replaced;
}

COptionUI* option(CPaintManagerUI& manager, const char* name) {
    return dynamic_cast<COptionUI*>(manager.FindControl(name));
}

bool ticked(const CPaintManagerUI& manager, const char* name) {
    const auto* found = dynamic_cast<const COptionUI*>(manager.FindControl(name));
    return found != nullptr && found->IsSelected();
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

uint32_t portOf(const std::string& text) {
    uint32_t port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() ? port : 0;
}

}  // namespace

const char* ProxyCheckText(ProxyCheck outcome) {
    switch (outcome) {
        case ProxyCheck::Fine:
            return kProxyFineText;
        case ProxyCheck::Refused:
            return kProxyRefusedText;
        case ProxyCheck::NeedsLogin:
            return kProxyNeedsLoginText;
        case ProxyCheck::WrongLogin:
            return kProxyWrongLoginText;
        case ProxyCheck::Unreachable:
            return kProxyUnreachableText;
        case ProxyCheck::StoreUnreachable:
            return kProxyStoreUnreachableText;
        case ProxyCheck::Untrusted:
            return kProxyUntrustedText;
    }
    return kProxyStoreUnreachableText;
}

void ProxySection::SetCheck(Check replacement) {
    check() = std::move(replacement);
}

void ProxySection::Show(const AppSettings& settings, const std::string& password) {
    const char* way = settings.proxyMode == ProxyMode::None     ? "ProxyNone"
                      : settings.proxyMode == ProxyMode::Manual ? "ProxyManual"
                                                                : "ProxySystem";
    if (COptionUI* chosen = option(manager_, way)) {
        chosen->Selected(true, false);
    }
    if (COptionUI* type =
            option(manager_, settings.proxyType == ProxyType::Socks5 ? "ProxySocks5" : "ProxyHttp")) {
        type->Selected(true, false);
    }
    for (const auto& [name, text] :
         {std::pair{"ProxyHost", settings.proxyHost},
          std::pair{"ProxyPort",
                    settings.proxyPort != 0 ? std::to_string(settings.proxyPort) : std::string()},
          std::pair{"ProxyUser", settings.proxyUser}, std::pair{"ProxyPassword", password}}) {
        if (CControlUI* field = manager_.FindControl(name)) {
            field->SetText(text);
        }
    }
    if (CControlUI* note = manager_.FindControl("ProxyPasswordNote")) {
        note->SetText(UiText("ProxySection", kPasswordSessionOnlyText));
    }
    shownMode_ = settings.proxyMode;
    EnableManual(shownMode_ == ProxyMode::Manual);
}

bool ProxySection::OnClick(const std::string& name) {
    if (name == "ProxyNone" || name == "ProxySystem" || name == "ProxyManual") {
        shownMode_ = name == "ProxyNone"     ? ProxyMode::None
                     : name == "ProxyManual" ? ProxyMode::Manual
                                             : ProxyMode::System;
        EnableManual(shownMode_ == ProxyMode::Manual);
        return true;
    }
    if (name == "ProxyTest") {
        StartTest();
        return true;
    }
    return name == "ProxyHttp" || name == "ProxySocks5";
}

ProxyChoice ProxySection::Choice() const {
    ProxyChoice choice;
    choice.mode = ticked(manager_, "ProxyNone")     ? ProxyMode::None
                  : ticked(manager_, "ProxyManual") ? ProxyMode::Manual
                                                    : ProxyMode::System;
    choice.type = ticked(manager_, "ProxySocks5") ? ProxyType::Socks5 : ProxyType::Http;
    choice.host = trimmed(TextOf("ProxyHost"));
    choice.port = portOf(TextOf("ProxyPort"));
    choice.user = TextOf("ProxyUser");
    choice.password = TextOf("ProxyPassword");
    return choice;
}

bool ProxySection::Usable() const {
    return isUsable(Choice());
}

std::string ProxySection::TextOf(const char* name) const {
    const CControlUI* field = manager_.FindControl(name);
    return field != nullptr ? field->GetText() : std::string();
}

void ProxySection::EnableManual(bool enabled) {
    for (const char* name : kManualFields) {
        if (CControlUI* field = manager_.FindControl(name)) {
            field->SetEnabled(enabled);
        }
    }
    if (enabled) {
        LearnSecretStore();
    }
    ShowSecretNote();
}

void ProxySection::LearnSecretStore() {
    if (SecretStoreFound().has_value()) {
        return;
    }
    // The answer may come within the call.
    ReadProxyPassword([alive = std::weak_ptr<char>(alive_), this](std::optional<std::string> secret) {
        if (alive.expired()) {
            return;
        }
        auto* password = dynamic_cast<CEditUI*>(manager_.FindControl("ProxyPassword"));
        if (secret && password != nullptr && password->GetText().empty()) {
            password->SetText(*secret);
        }
        ShowSecretNote();
    });
}

void ProxySection::ShowSecretNote() {
    if (CControlUI* note = manager_.FindControl("ProxyPasswordNote")) {
        note->SetVisible(shownMode_ == ProxyMode::Manual && SecretStoreFound() == false);
    }
}

void ProxySection::ShowResult(const char* text, std::uint32_t color) {
    shownResult_ = text;
    shownResultColor_ = color;
    if (auto* result = dynamic_cast<CLabelUI*>(manager_.FindControl("ProxyTestResult"))) {
        result->SetText(UiText("ProxySection", text));
        result->SetTextColor(color);
    }
}

void ProxySection::Retranslate() {
    if (CControlUI* note = manager_.FindControl("ProxyPasswordNote")) {
        note->SetText(UiText("ProxySection", kPasswordSessionOnlyText));
    }
    if (shownResult_ != nullptr) {
        ShowResult(shownResult_, shownResultColor_);
    }
}

void ProxySection::StartTest() {
    ProxyChoice choice = Choice();
    // 测试 tries what the fields say, whichever way is chosen; an incomplete manual proxy is not tried.
    choice.mode = shownMode_;
    if (!isUsable(choice)) {
        ShowResult(kProxyIncompleteText, palette::kWarning);
        return;
    }
    CControlUI* button = manager_.FindControl("ProxyTest");
    if (button != nullptr) {
        button->SetEnabled(false);
    }
    ShowResult(kProxyTestingText, palette::kSecondaryText);
    auto answer = [alive = std::weak_ptr<char>(alive_), this](ProxyCheck outcome) {
        if (alive.expired()) {
            return;
        }
        if (CControlUI* test = manager_.FindControl("ProxyTest")) {
            test->SetEnabled(true);
        }
        ShowResult(ProxyCheckText(outcome),
                   outcome == ProxyCheck::Fine ? palette::kAccent : palette::kWarning);
    };
    try {
        ThreadPool::Instance()->commit([choice = std::move(choice), answer = std::move(answer)]() mutable {
            const ProxyCheck outcome = check() ? check()(choice) : checkProxy(choice);
            // The section belongs to the UI thread: the outcome is handed over there.
            RunOnUiThread([answer = std::move(answer), outcome] { answer(outcome); });
        });
    } catch (const std::runtime_error&) {
        // The program is quitting: nothing is tried any more.
    }
}
