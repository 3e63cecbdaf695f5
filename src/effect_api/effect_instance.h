// An entry's per-show data, owned: made by the entry's create, freed by its
// destroy. Moves, never copies.
#pragma once

#include <utility>

#include "effect_api/effect.h"

namespace quild {

// One effect's per-show data (its pictures, tables and counters), made from
// its row's entry when the effects load and freed with the show.
class EffectInstance {
  public:
    EffectInstance() = default;
    explicit EffectInstance(const EffectEntry& entry) : entry_(&entry), data_(entry.create()) {}
    EffectInstance(EffectInstance&& other) noexcept
        : entry_(std::exchange(other.entry_, nullptr)),
          data_(std::exchange(other.data_, nullptr)) {}
    EffectInstance& operator=(EffectInstance&& other) noexcept {
        std::swap(entry_, other.entry_);
        std::swap(data_, other.data_);
        return *this;
    }
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;
    ~EffectInstance() {
        if (data_ != nullptr) entry_->destroy(data_);
    }

    const EffectEntry* entry() const { return entry_; }
    void* data() const { return data_; }

  private:
    const EffectEntry* entry_ = nullptr;
    void* data_ = nullptr;
};

}  // namespace quild
