#pragma once

#include "platform/user_texts.h"

#include "service/proxy_check.h"
#include "service/proxy_choice.h"
#include "state/app_settings.h"

#include <functional>
#include <memory>
#include <string>

class CPaintManagerUI;

// The proxy's part of the settings dialog: the three ways (不使用代理, 使用系统代理, 手动), the manual
// proxy's type, address, port, user name and password, the note under the password when no secret store
// runs (it then lasts for this session only), and 测试, which tries the store the way the fields say, off
// the UI thread, and tells how that went. Answers that come after the dialog has gone are dropped.
class ProxySection {
public:
    explicit ProxySection(CPaintManagerUI& manager) : manager_(manager) {}

    // Shows `settings`' choice, with the session's password.
    void Show(const AppSettings& settings, const std::string& password);
    // Handles a click on one of the section's controls; false for any other control. A way's click comes
    // before that way is selected.
    bool OnClick(const std::string& name);

    // What the fields say now.
    ProxyChoice Choice() const;
    // Whether they can be applied: the manual way needs a usable address and port.
    bool Usable() const;

    // Shows the section's texts again in the language now in force.
    void Retranslate();

    // Tries the store through a choice on a worker thread; tests replace it.
    using Check = std::function<ProxyCheck(const ProxyChoice& choice)>;
    static void SetCheck(Check check);

private:
    void EnableManual(bool enabled);
    void StartTest();
    void ShowResult(const char* text, std::uint32_t color);
    // Asks the secret store once, to know whether the note is needed and for a password kept there.
    void LearnSecretStore();
    void ShowSecretNote();
    std::string TextOf(const char* name) const;

    CPaintManagerUI& manager_;
    ProxyMode shownMode_ = ProxyMode::System;
    // The test's outcome as written, to be shown again in another language.
    const char* shownResult_ = nullptr;
    std::uint32_t shownResultColor_ = 0;
    // Answers on their way hold it weakly: with the dialog gone, they find it expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// What 测试 says.
inline constexpr const char* kProxyTestingText = TAV_TEXT("ProxySection", "正在测试…");
inline constexpr const char* kProxyFineText = TAV_TEXT("ProxySection", "连接成功");
inline constexpr const char* kProxyRefusedText = TAV_TEXT("ProxySection", "代理服务器拒绝连接");
inline constexpr const char* kProxyNeedsLoginText = TAV_TEXT("ProxySection", "代理服务器需要用户名和密码");
inline constexpr const char* kProxyWrongLoginText = TAV_TEXT("ProxySection", "用户名或密码错误");
inline constexpr const char* kProxyUnreachableText = TAV_TEXT("ProxySection", "无法连接到代理服务器");
inline constexpr const char* kProxyStoreUnreachableText = TAV_TEXT("ProxySection", "无法连接到商店");
inline constexpr const char* kProxyUntrustedText = TAV_TEXT("ProxySection", "商店的证书未通过验证");
inline constexpr const char* kProxyIncompleteText = TAV_TEXT("ProxySection", "请填写服务器地址和端口");
// Under the password, where no secret store runs.
inline constexpr const char* kPasswordSessionOnlyText =
    TAV_TEXT("ProxySection", "未找到密钥环，密码仅在本次运行中保留");
// Said when Apply finds the manual proxy's address or port unusable; the dialog stays.
inline constexpr const char* kProxyUnusableText =
    TAV_TEXT("Message", "请填写正确的代理服务器地址和端口（1 - 65535）。");

// The text 测试 shows for an outcome.
const char* ProxyCheckText(ProxyCheck outcome);
