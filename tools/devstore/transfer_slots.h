#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace devstore {

// A bounded number of transfers under way at once. A slot is given back when the Slot that holds it goes,
// however its transfer ended.
class TransferSlots {
public:
    class Slot {
    public:
        Slot(Slot&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept {
            std::swap(owner_, other.owner_);
            return *this;
        }
        ~Slot() {
            if (owner_)
                owner_->inUse_.fetch_sub(1);
        }

    private:
        friend class TransferSlots;
        explicit Slot(TransferSlots* owner) : owner_(owner) {}
        TransferSlots* owner_;
    };

    explicit TransferSlots(std::size_t limit) : limit_(limit) {}
    TransferSlots(const TransferSlots&) = delete;
    TransferSlots& operator=(const TransferSlots&) = delete;

    // Nothing when every slot is taken.
    std::optional<Slot> take() {
        std::size_t used = inUse_.load();
        do {
            if (used >= limit_)
                return std::nullopt;
        } while (!inUse_.compare_exchange_weak(used, used + 1));
        return Slot(this);
    }

private:
    const std::size_t limit_;
    std::atomic<std::size_t> inUse_{0};
};

}  // namespace devstore
