// The skin layout reader over layout text. Includes resolve against the layouts of the real skin.
#include "package_writer.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/ui_application.h"
#include "zip_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers the custom kinds the client's windows answer, and replaces one text, as a window would.
class Callback : public IDialogBuilderCallback, public IQueryControlText {
public:
    // Only "GameTile" gets a control, a new label; for any other class name the answer is nullptr.
    CControlUI* CreateControl(std::string_view className) override {
        return className == "GameTile" ? new CLabelUI() : nullptr;
    }
    std::string QueryControlText(std::string_view text, std::string_view) override {
        return text == "%version" ? "2.0.1" : std::string();
    }
};

// Gives the paint manager a zip of the skin's layouts, built in memory. The archive is static, so
// its bytes stay valid after this function returns. A skin folder that cannot be read or packed
// aborts at start-up, before any input runs.
void installSkinLayouts() {
    std::string error;
    std::optional<std::vector<respack::ZipItem>> items = respack::folderItems(TAVRINEL_SKIN_DIR, error);
    if (!items) {
        std::abort();
    }
    std::erase_if(*items, [](const respack::ZipItem& item) { return !item.name.ends_with(".xml"); });
    static const std::optional<std::vector<std::uint8_t>> zip = respack::makeZip(*items);
    if (!zip || !CPaintManagerUI::SetResourceZip(zip->data(), zip->size())) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt chooses its platform plugin when the application object is created, so the variable must
    // be set before this call.
    EnsureUiApplication();
    installSkinLayouts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Callback callback;
    CPaintManagerUI manager;
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    // Declared last, the control tree is destroyed first, while the manager and callback passed to
    // the builder still exist.
    std::unique_ptr<CControlUI> root(CDialogBuilder().CreateFromText(xml, &callback, &manager));
    return 0;
}
