#pragma once

#include "scripted_engine.h"
#include "store_ui_fixture.h"

#include <filesystem>
#include <memory>

namespace store_ui {

// A store with one game (11, 星海远征) and one order of it (T0001); the download list runs on the
// scripted engine, reset, and downloads go to the test home's Games folder.
class OneOrderTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        ASSERT_NE(engine.set, nullptr);
        engine.reset();
        SetEngineBinding(
            std::make_unique<DownEngine::CDownWrapper>(std::filesystem::path(SCRIPTED_ENGINE_PATH)));
        global().settings.saveDir = (home.path() / "Games").string();
        std::filesystem::create_directories(global().settings.saveDir);
        json::decode(catalogueReply({{11, "星海远征"}}), global().homeReply);
        global().ordersReply.data.orders.resize(1);
        global().ordersReply.data.orders[0].index = 1;
        global().ordersReply.data.orders[0].order = "T0001";
    }

    scripted::ScriptedEngine engine;
};

}  // namespace store_ui
