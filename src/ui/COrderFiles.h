#pragma once

#include "platform/user_texts.h"

#include "service/order_files.h"
#include "service/service_reply.h"
#include "ui/CDialogBase.h"

#include <cstdint>
#include <memory>

class CContainerUI;
class CControlUI;
class FilesRequest;

// The files of a purchase, ticked to download: those of the order numbered `orderIndex` in ordersReply,
// or in membership mode a member's files of currentGameId and currentVersionId. The list is fetched on a
// worker; confirming hands each ticked file to the download list through the main window.
class COrderFiles : public CDialogBase {
public:
    COrderFiles(HWND owner, std::int32_t orderIndex, std::int32_t membershipMode);
    ~COrderFiles() override;

    void Notify(TNotifyUI& msg) override;

    // UI thread, from the fetch.
    void ShowFiles(ServiceReply<OrderFilesData> reply);
    void ShowFailed();

protected:
    std::string_view GetWindowClassName() const override { return "UIFilesView"; }
    void InitDialog() override;
    void OnClick(TNotifyUI& msg) override;
    void RetranslateUi() override;
    LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void ShowFileCount();
    int fileCount_ = 0;
    void StartDownloads();

    HWND owner_;
    std::int32_t orderIndex;
    std::int32_t membershipMode;
    ServiceReply<OrderFilesData> filesReply;
    CContainerUI* fileList_ = nullptr;
    CControlUI* createTask_ = nullptr;
    std::shared_ptr<FilesRequest> request_;
    bool starting_ = false;  // the start-download notice is on its way
};

// "共计：3 个文件"; in English "3 files in all", "1 file in all".
std::string FileCountText(int count);
inline constexpr const char* kNoFileTickedText = TAV_TEXT("Message", "请选择要下载的文件");

// Opens the files window modally over `owner`; 1 once a file went to the download list. UI thread only.
UINT RunOrderFiles(HWND owner, std::int32_t orderIndex, std::int32_t membershipMode);
