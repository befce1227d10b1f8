#pragma once

#include "ui/secret_store.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <optional>
#include <string>

namespace store_ui {

// A secret store in memory for one test: one that runs, or none at all. It answers later, from the
// event loop, as the desktop's does.
class FakeSecretStore : public SecretStore {
public:
    struct State {
        bool runs = true;
        std::optional<std::string> kept;
        int reads = 0;
        int keeps = 0;
    };

    // Puts a fake in place of the desktop's store; its state stays readable through the pointer.
    static std::shared_ptr<State> install(bool runs, std::optional<std::string> kept = std::nullopt) {
        auto state = std::make_shared<State>();
        state->runs = runs;
        state->kept = std::move(kept);
        SetProxySecretStore(std::make_unique<FakeSecretStore>(state));
        return state;
    }

    explicit FakeSecretStore(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void readProxyPassword(std::function<void(bool found, std::optional<std::string> secret)> done) override {
        ++state_->reads;
        later([state = state_, done = std::move(done)] {
            done(state->runs, state->runs ? state->kept : std::nullopt);
        });
    }
    void keepProxyPassword(const std::string& secret, std::function<void(bool kept)> done) override {
        ++state_->keeps;
        if (state_->runs) {
            state_->kept = secret.empty() ? std::nullopt : std::optional(secret);
        }
        later([runs = state_->runs, done = std::move(done)] { done(runs); });
    }

private:
    template <class Task>
    static void later(Task task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    }

    std::shared_ptr<State> state_;
};

}  // namespace store_ui
